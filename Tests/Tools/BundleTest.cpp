// quenmark bundle: what is removed from texts, the archive, and the real program, whose archive is searched for
// everything that must not be in it.

#include "Tools/Bundle/Bundle.h"

#include "Platform/Files/Files.h"
#include "Platform/Files/PathState.h"
#include "Platform/JournalReader.h"
#include "StatusPeer.h"
#include "Support/Namespaces.h"
#include "Support/Polling.h"
#include "Support/PrivateBus.h"
#include "Support/RunningJournal.h"
#include "ToolFixture.h"
#include "Tools/Bundle/LogValues.h"
#include "Tools/Status/Advice.h"

#include <sched.h>
#include <sys/stat.h>

#include <iostream>

namespace ToolTest {

using namespace Tools;

TEST(ALogWithoutValues, HasNoneOfJsonOrDictionaries) {
    EXPECT_EQ(withoutValues(R"({"ComputerID":"7","FileName":"\\a \"b\"","ReturnStatus":"0","FileSize":12})"),
              R"({"ComputerID":[value],"FileName":[value],"ReturnStatus":"0","FileSize":12})");
    EXPECT_EQ(withoutValues("response {\n    \"FileName\" = \"\\Docs\\a; b\";\n    \"Content-Length\" = 5;\n}"),
              "response {\n    \"FileName\" = [value];\n    \"Content-Length\" = 5;\n}");
    EXPECT_EQ(withoutValues(R"({"A" : {"B" : "x"}, "C" : [{"D" : "y"}], "E" : ["x", "]"], "F" : ("z"), "G":null})"),
              R"({"A" : {"B" : [value]}, "C" : [{"D" : [value]}], "E" : [value], "F" : [value], "G":[value]})");
    EXPECT_EQ(withoutValues(R"(it said "{\"Name\":\"s3cr3t\"}")"), R"(it said "{\"Name\":[value]}")");
    EXPECT_EQ(withoutValues(R"(a 5" disk {"Name" : "s3cr3t"})"), R"(a 5" disk {"Name" : [value]})");
    EXPECT_EQ(withoutValues(R"("Name" : "cut o)"), R"("Name" : [value])");
    for (const char* entry : {"", "\"", "\"Name\"", "Connection available... ", "a \"b\" c", "\\"})
        EXPECT_EQ(withoutValues(entry), entry);
}

TEST(ALogWithoutCredentials, HasNoneBehindTheirNames) {
    EXPECT_EQ(withoutCredentials("GET /a?access_token=s3cr3t&b=1 Password: s3cr3t, x"),
              "GET /a?access_token=[credential]&b=1 Password: [credential], x");
    EXPECT_EQ(withoutCredentials("Authorization: Bearer s3cr3t.x Basic YTpi"),
              "Authorization: Bearer [credential] Basic [credential]");
    EXPECT_EQ(withoutCredentials("the token is lost"), "the token is lost");
    EXPECT_EQ(withoutCredentials("token="), "token=[credential]");
}

TEST(ALogWithoutMailAddresses, HasNoneAndNoCredentialsOfAUrl) {
    EXPECT_EQ(withoutMailAddresses("to <ann.b+c@example.org>, a@b"), "to <[mail]>, [mail]");
    EXPECT_EQ(withoutMailAddresses("http://ann:s3cr3t@host/x"), "http://[mail]/x");
    EXPECT_EQ(withoutMailAddresses("a@@b @ @a b@"), "[mail] @ @a b@");
}

TEST(ARedactor, RemovesLongSecretsEverywhereAndShortOnesAsWords) {
    Redactor redactor;
    redactor.addSecret("7", "computerIdKey");
    redactor.addSecret("secret-77", "userIdKey");
    redactor.addSecret("", "nothing");
    EXPECT_EQ(redactor.redacted("computer 7 of xsecret-77x, 77 items, 7."),
              "computer [computerIdKey] of x[userIdKey]x, 77 items, [computerIdKey].");
}

TEST(ARedactor, RemovesSecretsAsJsonAndUrlsWriteThem) {
    Redactor redactor;
    redactor.addSecret("a \"b\"\n\xFFz", "x");
    EXPECT_EQ(redactor.redacted("1 a%20%22b%22%0A%FFz 2 a \"b\"\\x0A\\xFFz 3"), "1 [x] 2 [x] 3");
    EXPECT_EQ(redactor.redacted("1 a \"b\"\n\xFFz 2"), "1 [x] 2");
}

TEST(ARedactor, RemovesNamesOfItemsToTheEnd) {
    const Redactor redactor;
    EXPECT_EQ(redactor.redacted("The item a: b (1) cannot be placed: /x/Quenmark/a: Permission denied"),
              "The item [name]: Permission denied");
    EXPECT_EQ(redactor.redacted("received \\Docs\\a, b.txt in 2 s\nand more"), "received [name]");
    EXPECT_EQ(redactor.redacted("/tmp/QuenmarkTemp/Docs/a: b"), "/tmp/QuenmarkTemp/[name]");
    EXPECT_EQ(redactor.redacted("/data/Quenmark/a.txt: No such file"), "/data/Quenmark/[name]");
    EXPECT_EQ(redactor.redacted("/data/Quenmark is there, c:\\x"), "/data/Quenmark is there, c:[name]");
}

TEST(ARedactor, WritesTheHomeDirectoryAsATilde) {
    Redactor redactor;
    redactor.setHome("/home/ann");
    EXPECT_EQ(redactor.redacted("/home/ann/x /home/anna \"/home/ann\""), "~/x /home/anna \"~\"");
    redactor.setHome("/");
    EXPECT_EQ(redactor.redacted("/x"), "/x");
}

TEST(ARedactor, RemovesWhatIsShownOfALongSecretAndSecretsInTheHomeDirectory) {
    Redactor redactor;
    redactor.setHome("/home/ann");
    redactor.addSecret(std::string(256, 'i'), "id");
    redactor.addSecret("/home/ann/Private", "preference");
    EXPECT_EQ(redactor.redacted(shown(std::string(256, 'i')) + ", from /home/ann/Private"), "[id], from [preference]");
}

TEST(ARedactor, RemovesCredentialsThatAreQuotedOrBehindBlanks) {
    const Redactor redactor;
    EXPECT_EQ(redactor.redacted(R"(token="abc d" Password: "abc", password = abc)"),
              R"(token=[credential] Password: [credential], password = [credential])");
}

TEST(ARedactor, RemovesFromTheStringsOfAValue) {
    Redactor redactor;
    redactor.addSecret("7", "id");
    EXPECT_EQ(redactor.withRedactedStrings(boost::json::value{{"7", {"7", 7, nullptr}}}),
              (boost::json::value{{"7", {"[id]", 7, nullptr}}}));
}

TEST(AnArchive, IsOneOfTarAndGzip) {
    const Platform::RunLoop loop;
    const TestSupport::TemporaryDirectory folder;
    std::string longText;
    for (int line = 0; line < 20'000; ++line)
        longText += std::to_string(line * 7919) + "\n";
    const auto archive = tarGzip({{"f/a.txt", longText}, {"f/b", ""}, {"f/c", std::string(512, 'c')}}, 1000);
    EXPECT_LT(archive.size(), longText.size() / 2);
    const auto file = folder.write("archive.tar.gz", archive);
    const auto unpacked = TestSupport::runCommand({"tar", "-C", folder.path(), "-xzf", file});
    EXPECT_EQ(unpacked.status, 0) << unpacked.errors;
    EXPECT_EQ(unpacked.errors, "");
    EXPECT_EQ(folder.read("f/a.txt"), longText);
    EXPECT_EQ(folder.read("f/b"), "");
    EXPECT_EQ(folder.read("f/c"), std::string(512, 'c'));
    const auto state = Platform::PathState::at(folder.path("f/a.txt"));
    EXPECT_EQ(std::get<0>(state)->permissions, 0600U);
    EXPECT_EQ(std::get<0>(state)->modified, 1000);
}

TEST(AnArchive, HasPathsOfLimitedLength) {
    EXPECT_NO_THROW(tarGzip({{std::string(100, 'x'), ""}}, 0));
    try {
        tarGzip({{std::string(101, 'x'), ""}}, 0);
        FAIL() << "nothing was thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string_view(error.what()).starts_with("an archive cannot be written: ")) << error.what();
    }
}

TEST(AnArchive, DoesNotTellWhenItWasWritten) {
    // RFC 1952, section 2.3: the bytes from 4 to 7 are the time, or 0 where there is none.
    EXPECT_EQ(tarGzip({{"f", "content"}}, 1000).substr(4, 4), std::string(4, '\0'));
}

namespace {

std::string fileOf(const std::vector<ArchivedFile>& files, const std::string& name) {
    for (const auto& file : files) {
        if (file.path == "quenmark-bundle/" + name)
            return file.content;
    }
    return "there is no file " + name;
}

} // namespace

TEST(TheFilesOfABundle, HaveTheLastLinesOfTheLog) {
    BundleParts parts;
    std::vector<std::string> entries;
    for (int number = 0; number < 2000; ++number)
        entries.push_back("entry " + std::to_string(number));
    entries.back() += "\n\tmore \x1b[2J";
    parts.log = entries;
    const auto log = fileOf(bundleFiles(parts, {}), "log.txt");
    EXPECT_TRUE(log.starts_with("entry 1\nentry 2\n")) << log.substr(0, 100);
    EXPECT_TRUE(log.ends_with("\nentry 1999\n\tmore \\x1B[2J\n")) << log.substr(log.size() - 100);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2000);
}

TEST(TheFilesOfABundle, SayWhereThereIsNoLog) {
    BundleParts parts;
    parts.log = std::string("no journal\x1b");
    EXPECT_EQ(fileOf(bundleFiles(parts, {}), "log.txt"), "There is no log: no journal\\x1B\n");
    parts.log = std::vector<std::string>();
    EXPECT_EQ(fileOf(bundleFiles(parts, {}), "log.txt"), "The journal has no entry of the service.\n");
}

TEST(TheFilesOfABundle, KeepTheKeysOfSettings) {
    BundleParts parts;
    parts.settings.preferences = {{"computerIdKey", "7"}, {"quenmarkPathKey", "/data"}, {"other", {{"a", 1}}}};
    parts.settings.ownPreferences = {{"PENDING_UPLOAD_IDS", {"a-1"}}};
    parts.settings.deployment = {{"serviceHost", "web.example"}, {"apiToken", "s3cr3t"}};
    EXPECT_EQ(
        fileOf(bundleFiles(parts, {}), "settings.json"),
        "{\n  \"preferences\" : {\n    \"computerIdKey\" : \"[value]\",\n    \"quenmarkPathKey\" : \"/data\",\n"
        "    \"other\" : \"[value]\"\n  },\n  \"ownPreferences\" : {\n    \"PENDING_UPLOAD_IDS\" : \"[value]\"\n  },\n"
        "  \"deployment\" : {\n    \"serviceHost\" : \"web.example\",\n    \"apiToken\" : \"[value]\"\n  }\n}\n");
}

TEST(TheFilesOfABundle, HaveNoSecretInTheLog) {
    BundleParts parts;
    parts.settings.preferences = {{"computerIdKey", "7"}, {"userIdKey", 4242}, {"mailKey", "ann@example.org"}};
    parts.settings.ownPreferences = {{"PENDING_UPLOAD_IDS", {"upload-1", {{"id", "x-9"}}}}};
    parts.status.emplace();
    parts.status->engines.resize(1);
    parts.status->engines[0].item = "\\Docs\\tax.pdf";
    parts.log = std::vector<std::string>{"1 Json String {\"ComputerID\":\"7\",\"UserID\":\"4242\"}",
                                         "2 computer 7 of 4242",
                                         "3 upload-1 x-9",
                                         "4 ann@example.org",
                                         "5 tax.pdf and Docs/tax.pdf",
                                         "6 The item \\Docs\\other.pdf is late",
                                         "7 {\n  \"FileName\" = \"\\Docs\\third.pdf\";\n}",
                                         "8 /mnt/Quenmark/Docs/fourth.pdf: No space left on device"};
    const auto files = bundleFiles(parts, redactorFor(parts));
    EXPECT_EQ(
        fileOf(files, "log.txt"),
        "1 Json String {\"ComputerID\":[value],\"UserID\":[value]}\n2 computer [computerIdKey] of [userIdKey]\n"
        "3 [PENDING_UPLOAD_IDS] [PENDING_UPLOAD_IDS]\n4 [preference]\n5 [name] and Docs/[name]\n6 The item [name]\n"
        "[computerIdKey] {\n  \"FileName\" = [value];\n}\n8 /mnt/Quenmark/[name]: No space left on device\n");
    EXPECT_NE(fileOf(files, "status.json").find("\"item\" : \"[name]\""), std::string::npos)
        << fileOf(files, "status.json");
}

namespace {

class ABundle : public AQuenmarkTool {
protected:
    /// Every byte of the unpacked archive.
    static std::string unpacked(const std::string& file) {
        const auto result = TestSupport::runCommand({"tar", "-xzOf", file});
        EXPECT_EQ(result.status, 0) << result.errors;
        return result.output;
    }

    const std::string archive = folder.path("b.tar.gz");
};

} // namespace

TEST_F(ABundle, HasNoneOfTheSecretsThatTheProgramReads) {
    const TestSupport::PrivateBus bus;
    StatusPeer service;
    auto engine = StatusPeer::engine("blocked", "not writable: " + home.path("items/Quenmark/Letters/to-ann.txt"));
    StatusPeer::set(engine, "Item", "\\Letters\\to-ann.txt");
    StatusPeer::set(engine, "LastItem", "\\Photos\\beach.jpg");
    service.engines = {engine};
    ::mkdir(home.path("items").c_str(), 0700);
    ::mkdir(home.path("items/Quenmark").c_str(), 0700);
    home.setPreferences(R"({"computerIdKey":"computer-4711","userIdKey":"user-0815","mailKey":"ann@mail.example",)"
                        R"("passwordKey":"pa55word","quenmarkPathKey":")" +
                        home.path("items") + "\"}");
    home.setOwnPreferences(R"({"PENDING_UPLOAD_IDS":["upload-99"],"sessionToken":"t0ken-x"})");
    home.setDeployment(R"({"serviceHost":")" + server.host() + R"(","apiKey":"k3y-deployed"})");

    const auto result = run({"bundle", archive});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.errors.starts_with("quenmark: " + archive + " is written (")) << result.errors;
    struct stat status {};
    ASSERT_EQ(::stat(archive.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777U, 0600U);

    const auto all = unpacked(archive);
    for (const auto& secret :
         std::vector<std::string>{"computer-4711", "user-0815", "ann@mail.example", "pa55word", "upload-99", "t0ken-x",
                                  "k3y-deployed", "Letters", "to-ann", "Photos", "beach", home.path()})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " is in\n" << all;
    for (const auto& kept : std::vector<std::string>{
             "\nfailure  engine 1 ", "\"check\" : \"folder\"", "\"state\" : \"blocked\"", "\"item\" : \"[name]\"",
             "\"computerIdKey\" : \"[value]\"", "\"quenmarkPathKey\" : \"~/items\"", server.host(),
             "quenmark: " QUENMARK_VERSION, "libcurl: libcurl/", "libsystemd: libsystemd.so.0.", "kernel: Linux ",
             "distribution: "})
        EXPECT_NE(all.find(kept), std::string::npos) << kept << " is not in\n" << all;
}

namespace {

/// Bundles the log of a journal that has secrets in it; says whether one line is there, and no secret.
bool hasALogWithoutSecrets() {
    const Platform::RunLoop loop;
    const TestSupport::TemporaryHome home;
    const TestSupport::TemporaryDirectory folder;
    const TestSupport::RunningJournal journal;
    // A name server may be slow, and is not asked for an address.
    home.setDeployment(R"({"serviceHost":"127.0.0.1:9"})");
    home.setPreferences(R"({"computerIdKey":"computer-4711","userIdKey":"user-0815","sessionToken":"t0ken-x"})");
    const std::vector<std::string> entries{"computer computer-4711 of user-0815, t0ken-x",
                                           R"(Json String {"ToComputerID" : "computer-9"})",
                                           R"(The item \Letters\to-bob.txt is in place: 3 bytes in 0.1 s)",
                                           "mail to ann@mail.example, password=pa55word", "Connection available..."};
    for (const auto& entry : entries)
        if (!journal.write("TopFileUploadXpcService", entry))
            return false;
    const auto isComplete = [&] {
        const auto read = Platform::Journal::lastEntries("TopFileUploadXpcService", 10);
        const auto* found = std::get_if<0>(&read);
        return found != nullptr && found->size() == entries.size();
    };
    const auto archive = folder.path("b.tar.gz");
    if (!TestSupport::pollUntil(isComplete)) {
        std::cerr << "the journal does not have all entries\n";
        return false;
    }
    if (const auto bundle = TestSupport::runCommand({QUENMARK_PROGRAM, "bundle", archive}); bundle.status != 0) {
        std::cerr << "the bundle ends with " << bundle.status << '\n' << bundle.errors;
        return false;
    }
    const auto log = TestSupport::runCommand({"tar", "-xzOf", archive, "quenmark-bundle/log.txt"}).output;
    bool isClean = log.find("> Connection available...\n") != std::string::npos;
    for (const char* secret :
         {"computer-4711", "user-0815", "t0ken-x", "computer-9", "Letters", "to-bob", "ann@", "pa55word"})
        isClean = isClean && log.find(secret) == std::string::npos;
    if (!isClean)
        std::cerr << log;
    return isClean;
}

} // namespace

TEST(ABundleOfAJournal, HasNoneOfTheSecretsInTheLog) {
    EXPECT_TRUE(TestSupport::succeedsInNamespaces(CLONE_NEWNS, hasALogWithoutSecrets));
}

TEST_F(ABundle, ReplacesNothing) {
    folder.write("b.tar.gz", "mine");
    const auto result = run({"bundle", archive});
    EXPECT_EQ(result.status, 73);
    EXPECT_EQ(result.errors, "quenmark: " + archive + " exists already; name another file\n");
    EXPECT_EQ(folder.read("b.tar.gz"), "mine");
}

TEST_F(ABundle, EndsWith73WhereItCannotBeMade) {
    const auto result = run({"bundle", folder.path("none/b.tar.gz")});
    EXPECT_EQ(result.status, 73);
    EXPECT_EQ(result.errors, "quenmark: " + folder.path("none/b.tar.gz") + ": No such file or directory\n");
}

} // namespace ToolTest
