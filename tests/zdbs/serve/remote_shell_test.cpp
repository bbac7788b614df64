/** The real shell with its session in a server: on unix sockets, on loopback, through TLS. */
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/prg/xml/xpath/processor/translation_table.h"
#include "tests/support/terminal_program.h"
#include "tests/zdbs/serve/served_home.h"

namespace zdbs::serve {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using Environment = std::map<std::string, std::string>;

constexpr std::string_view lost = "The connection to the server is lost";

/** Takes seconds: the document of it is of some gigabytes. */
constexpr std::string_view longRequest = "XGET //e / //e;\n";

class RemoteShell : public ::testing::Test {
protected:
    RemoteShell() {
        home.run({"load", "plays", home.file("list.xml", manyElements(300))});
        home.run({"load", "plays", "-", "--name", "deep.xml"}, nestedElements(2000));
        home.run({"load", "hidden", home.file("secret.xml", "<secret/>")});
    }

    static support::Command shell(const std::string &location, const std::string &user = "reader",
                                  const std::string &password = "reader-pw",
                                  Environment more = {}) {
        more["ZDBS_HOME"] = location;
        return {VEXA_PROGRAM, {"-u", user, "-p", password}, std::move(more), {}};
    }

    support::Command localShell() const { return shell(home.path("home")); }

    /** What is printed, errors in their places. */
    static std::string printed(const support::Command &command, const std::string &statements) {
        return support::run(command, statements, support::PipedProgram::Errors::merged).out;
    }

    /** Waits until a call runs beside the request that asks. */
    static bool awaitCall(const Server &server) {
        return server.awaitMetric("zdbs_requests_running", 2);
    }

    ServedHome home;
};

/** Statements of all kinds, and every request whose translation is known. */
std::string everyStatement() {
    std::string text = support::readFile(STATEMENTS);
    const std::string garden = "BASE garden";
    text.replace(text.find(garden), garden.size(), "BASE plays");
    text = text.substr(0, text.find("quit"));
    text += "XGET //s[@n<4] / / /@n;\nXGET //s[@n=7]/text() / /..;\nBASE hidden;\nBASE nix;\n";
    for (const TranslationEntry &entry : readTranslationTable(TRANSLATION_TABLE))
        text += "XFIND " + entry.request + ";\n";
    return text;
}

TEST_F(RemoteShell, PrintsWhatALocalOnePrintsToTheByte) {
    const auto tls = home.makeCertificate("localhost", "IP:127.0.0.1");
    Server plain(home);
    const std::string statements = everyStatement();
    const std::string wanted = printed(localShell(), statements);
    EXPECT_THAT(wanted, HasSubstr("<fragment document=\"list.xml\""));
    EXPECT_GT(wanted.size(), 10000U);
    EXPECT_EQ(printed(shell(plain.unixAddress()), statements), wanted);
    EXPECT_EQ(printed(shell("http://" + plain.address()), statements), wanted);
    plain.end();
    const Server encrypted(home, tls);
    const auto throughTls = shell("https://" + encrypted.address(), "reader", "reader-pw",
                                  {{"ZDBS_CA_FILE", home.path("cert.pem")}});
    EXPECT_EQ(printed(throughTls, statements), wanted);
    const std::string request = requestText("GET", "/metrics", loginOf("reader"));
    HttpClient client(encrypted.unixAddress());
    while (client.ask(request).body.find("\nzdbs_kernel_sessions 0\n") == std::string::npos)
        ASSERT_TRUE(client.isOpen()) << "it ends with its client";
}

TEST_F(RemoteShell, TellsWhoMayNotLogInWhatALocalOneTells) {
    const Server server(home);
    const double before = server.metric("zdbs_password_hashes_total");
    for (const auto &[user, password] :
         {std::pair{"reader", "wrong"}, std::pair{"nobody", "reader-pw"}, std::pair{"", ""},
          std::pair{"reader:reader-pw", ""}, std::pair{"../reader", "reader-pw"}}) {
        const std::string wanted = printed(shell(home.path("home"), user, password), "BASE plays;");
        EXPECT_THAT(wanted, HasSubstr("Error #16: The user is unknown or the password is wrong."));
        EXPECT_EQ(printed(shell(server.unixAddress(), user, password), "BASE plays;"), wanted);
    }
    EXPECT_EQ(server.metric("zdbs_password_hashes_total"), before + 5) << "unknown or not";
}

TEST_F(RemoteShell, SeesNothingThatIsNotGranted) {
    const Server server(home);
    home.run({"revoke", "reader", "plays"});
    const std::string statements = "BASE plays;\nBASE hidden;\nBASE nix;\nXFIND //s;\n";
    const std::string wanted = printed(localShell(), statements);
    EXPECT_THAT(wanted, Not(HasSubstr("<1>")));
    EXPECT_EQ(printed(shell(server.unixAddress()), statements), wanted);
}

TEST_F(RemoteShell, SaysWhyAServerIsNotReached) {
    const auto tls = home.makeCertificate("elsewhere", "DNS:elsewhere.example");
    const Server encrypted(home, tls);
    const ServedHome other;
    const Server plain(other);
    const Environment trusted = {{"ZDBS_CA_FILE", home.path("cert.pem")}};
    const Environment unreadable = {{"ZDBS_CA_FILE", home.path("none.pem")}};
    const struct {
        std::string location;
        Environment environment;
        const char *message;
    } rows[] = {
        {"https://no-such-host.invalid:1", {}, "#336: The server cannot be reached"},
        {"http://127.0.0.1:1",
         {},
         "#336: The server cannot be reached: http://127.0.0.1:1: "
         "Connection refused."},
        {"unix:" + home.path("none"), {}, "No such file or directory."},
        {"unix:" + std::string(200, 'a'), {}, "#124: The setting ZDBS_HOME"},
        {"https://" + plain.address(), {}, "#336: The server cannot be reached"},
        {"http://" + encrypted.address(), {}, "it may want https"},
        {"https://" + encrypted.address(), {}, "#338: The server is not given a password"},
        {"https://" + encrypted.address(), trusted, "The name in the certificate does not match"},
        {"https://" + encrypted.address(), unreadable, "#124: The setting ZDBS_CA_FILE"},
        {"http://192.0.2.1:80", {}, "passwords can be read on the way"},
        {"http://reader:reader-pw@127.0.0.1", {}, "no password has a place in it"},
        {"http://" + plain.address() + "/elsewhere", {}, "it has no place for sessions"},
        {"http://", {}, "#124: The setting ZDBS_HOME"},
        {"http://[::1", {}, "#124: The setting ZDBS_HOME"},
        {"http://127.0.0.1:x", {}, "#124: The setting ZDBS_HOME"},
    };
    for (const auto &row : rows)
        EXPECT_THAT(
            printed(shell(row.location, "reader", "reader-pw", row.environment), "BASE plays;\n"),
            HasSubstr(row.message))
            << row.location;
}

TEST_F(RemoteShell, SaysThatAServerIsGoneInTheMidstOfARequest) {
    Server server(home, {"--memory", "4000", "--result", "4000"});
    support::PipedProgram program(shell(server.unixAddress()),
                                  support::PipedProgram::Errors::merged);
    program.send("BASE plays;\n");
    ASSERT_TRUE(program.waitForOutput("BASE plays"));
    program.send(std::string(longRequest) + "XFIND //s;\nBASE plays;\n");
    ASSERT_TRUE(awaitCall(server));
    server.program().signal(SIGKILL);
    program.closeInput();
    const std::string out = program.finish().out;
    const std::size_t place = out.find(lost);
    ASSERT_NE(place, std::string::npos) << out.substr(0, 1000);
    const std::string rest = out.substr(place);
    for (std::size_t next = 0, i = 0; i < 3; ++i, ++next)
        ASSERT_NE(next = rest.find(lost, next), std::string::npos) << rest;
    EXPECT_THAT(rest, Not(ContainsRegex("<[1-9]"))) << "no count";
}

TEST_F(RemoteShell, StopsARequestInTheServerByTheInterruptKey) {
    const Server server(home, {"--memory", "4000", "--result", "4000"});
    auto command = shell(server.unixAddress());
    command.environment["TERM"] = "xterm";
    command.environment["XDG_STATE_HOME"] = home.path("state");
    support::TerminalProgram program(command);
    program.type("BASE plays;\r");
    ASSERT_TRUE(program.expect("BASE plays\r\n"));
    program.type("XGET //e / //e;\r");
    ASSERT_TRUE(program.expect("XGET //e / //e;\r\n"));
    ASSERT_TRUE(awaitCall(server));
    program.type("\003");
    ASSERT_TRUE(program.expect("It was stopped before it was done."));
    EXPECT_EQ(server.metric("zdbs_requests_running"), 1) << "the one that asks";
    program.type("XFIND //s[@n='7'];\r");
    ASSERT_TRUE(program.expect("<1>\t//s[@n='7']\r\n"));
    program.type("bye;\r");
    EXPECT_EQ(program.finish(), support::exited(0));
}

TEST_F(RemoteShell, StopsAndLosesRequestsThroughTls) {
    auto words = home.makeCertificate("localhost", "IP:127.0.0.1");
    words.insert(words.end(), {"--memory", "4000", "--result", "4000"});
    Server server(home, words);
    auto command = shell("https://" + server.address(), "reader", "reader-pw",
                         {{"ZDBS_CA_FILE", home.path("cert.pem")},
                          {"TERM", "xterm"},
                          {"XDG_STATE_HOME", home.path("state")}});
    HttpClient client(server.unixAddress());
    const std::string metrics = requestText("GET", "/metrics", loginOf("reader"));
    const auto awaitCalls = [&](const std::string &running) {
        const std::string line = "\nzdbs_requests_running " + running + "\n";
        while (client.ask(metrics).body.find(line) == std::string::npos)
            ASSERT_TRUE(client.isOpen());
    };
    support::TerminalProgram program(command);
    program.type("BASE plays;\r");
    ASSERT_TRUE(program.expect("BASE plays\r\n"));
    for (int i = 0; i < 2; ++i) {
        program.type("XGET //e / //e;\r");
        ASSERT_TRUE(program.expect("XGET //e / //e;\r\n")) << "what is typed is asked about, too";
        awaitCalls("2");
        program.type("\003");
        ASSERT_TRUE(program.expect("It was stopped before it was done."));
        program.type("XFIND //s[@n='7'];\r");
        ASSERT_TRUE(program.expect("<1>\t//s[@n='7']\r\n"));
    }
    program.type("XGET //e / //e;\r");
    ASSERT_TRUE(program.expect("XGET //e / //e;\r\n"));
    awaitCalls("2");
    server.program().signal(SIGKILL);
    ASSERT_TRUE(program.expect(std::string(lost)));
    program.type("bye;\r");
    EXPECT_EQ(program.finish(), support::exited(0));
}

TEST_F(RemoteShell, IsToldWhichLimitEndedARequest) {
    for (const auto &[words, message] :
         {std::pair{Server::Words{"--time", "1", "--memory", "100000"}, "took longer"},
          std::pair{Server::Words{"--memory", "50"}, "needs more memory"},
          std::pair{Server::Words{"--result", "1", "--time", "1000"},
                    "larger than answers may be"}}) {
        const Server server(home, words);
        const bool countsMemory = server.log().find("counts no memory") == std::string::npos;
        if (words == Server::Words{"--memory", "50"} && !countsMemory) continue;
        const bool isLarge = words.front() == "--result";
        const std::string request = isLarge ? "XGET //e / /;\n" : std::string(longRequest);
        const std::string out = printed(shell(server.unixAddress()),
                                        "BASE plays;\n" + request + "XFIND //s[@n='1'];\n");
        EXPECT_THAT(out, HasSubstr(message));
        EXPECT_THAT(out, HasSubstr("<1>\t//s[@n='1']")) << "the session goes on";
    }
}

TEST_F(RemoteShell, IsToldWhyItsSessionEnded) {
    Server server(home, {"--session-idle", "1"});
    support::PipedProgram program(shell(server.unixAddress()),
                                  support::PipedProgram::Errors::merged);
    program.send("BASE plays;\n");
    ASSERT_TRUE(program.waitForOutput("BASE plays"));
    while (server.metric("zdbs_kernel_sessions") > 0) {
    }
    program.send("XFIND //s;\n");
    EXPECT_TRUE(program.waitForOutput(std::string(lost) + ": nothing was asked for too long"));
}

TEST_F(RemoteShell, LetsAServerEnd) {
    Server server(home);
    support::PipedProgram program(shell("http://" + server.address()),
                                  support::PipedProgram::Errors::merged);
    program.send("BASE plays;\n");
    ASSERT_TRUE(program.waitForOutput("BASE plays"));
    EXPECT_EQ(server.end().ending, support::exited(0));
    program.send("XFIND //s;\n");
    EXPECT_TRUE(program.waitForOutput(std::string(lost) + ": the server is ending"));
}

TEST_F(RemoteShell, IsToldWhenThereIsNoRoom) {
    for (const auto &[words, message] :
         {std::pair{Server::Words{"--sessions", "1"}, "too many sessions are open"},
          std::pair{Server::Words{"--per-user", "1"}, "too many requests or sessions"}}) {
        const Server server(home, words);
        support::PipedProgram first(shell(server.unixAddress()));
        first.send("BASE plays;\n");
        ASSERT_TRUE(first.waitForOutput("BASE plays"));
        EXPECT_THAT(printed(shell(server.unixAddress()), "BASE plays;\n"), HasSubstr(message));
        first.closeInput();
        first.finish();
        while (server.metric("zdbs_kernel_sessions") != 0) {
        }
        EXPECT_THAT(printed(shell(server.unixAddress()), "BASE plays;\n"), HasSubstr("<1>"));
    }
}

TEST_F(RemoteShell, OfAnotherUserOfTheSystemWorksAndTheHomeStaysClosed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can become another user";
    const std::string folder = "/tmp/zdbs-served-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The build may be where others may not look.
    const std::filesystem::path built = std::filesystem::path(VEXA_PROGRAM).parent_path();
    for (const char *name : {"bin/vexa", "lib/libzdbs.so"}) {
        const std::filesystem::path copy = std::filesystem::path(folder) / name;
        std::filesystem::create_directory(copy.parent_path());
        std::filesystem::copy_file(built / ".." / name, copy);
    }
    const Server server(home, {"--listen", "unix:" + folder + "/sock"});
    const auto asNobody = [&](const std::string &location) {
        support::Command command = shell(location);
        const std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                folder + "/bin/vexa"};
        command.arguments.insert(command.arguments.begin(), words.begin(), words.end());
        command.program = "setpriv";
        return printed(command, "BASE plays;\nXFIND //s[@n='7'];\nBASE hidden;\n");
    };
    const std::string out = asNobody("unix:" + folder + "/sock");
    EXPECT_THAT(out, HasSubstr("<1>\t//s[@n='7']"));
    EXPECT_THAT(out, HasSubstr("Database hidden does not exist"));
    EXPECT_THAT(asNobody(home.path("home")), Not(HasSubstr("<1>")));
    struct stat directory {};
    ASSERT_EQ(::stat(home.path("home").c_str(), &directory), 0);
    EXPECT_EQ(directory.st_mode & 07777U, 0700U);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zdbs::serve
