/*
 * Exercises the registry's keys and values against hive files on disk, which a fixture member
 * supplies to every test. A test usually creates a key through the fixture's helper, writes
 * through the returned handle, then reads back through that handle, a second one or the static
 * functions that take a root and a path. Absence is expected as an empty result or false, while
 * refused names, refused data and unusable files are expected as RegistryError. Some tests also
 * change the environment that decides where the hives lie, or write from several threads at once.
 */
#include "Registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "RegistryTestSupport.h"

namespace {

using namespace platform::registry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RegistryTest : public ::testing::Test {
protected:
    // Opens with the create flag set, so a missing key is made along with its parents. The result
    // is dereferenced unchecked: a failure with that flag is expected to throw, not to come back
    // empty.
    Key createKey(std::string_view path, Root root = Root::CurrentUser) {
        return *Key::open(root, path, true);
    }
    // GoogleTest builds a new fixture object for each test, so these hives last for one test only.
    TempHives hives_;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndReadsOfAnotherTypeAreAbsent) {
    struct Case {
        const char* name;
        Value value;
    };
    const Case cases[] = {
        {"text", stringValue("1042")},
        {"empty text", stringValue("")},
        {"dword", dwordValue(0xDEADBEEF)},
        {"qword", qwordValue(0x0123456789ABCDEF)},
        {"bytes", binaryValue({0x00, 0x01, 0xFF})},
        {"no bytes", binaryValue({})},
    };
    auto key = createKey("Software\\Types");
    for (const auto& c : cases) {
        key.writeValue(c.name, c.value);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = key.readValue(c.name);
        // Stops the test here on an absent value, since the next lines dereference it. Empty text
        // and zero bytes must still count as present.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type, c.value.type);
        EXPECT_EQ(read->data, c.value.data);
        // Each typed reader answers for its own type and no other: the text "1042" is not
        // converted for readDword, and a dword is not widened for readQword.
        EXPECT_EQ(key.readString(c.name).has_value(), c.value.type == ValueType::String);
        EXPECT_EQ(key.readDword(c.name).has_value(), c.value.type == ValueType::Dword);
        EXPECT_EQ(key.readQword(c.name).has_value(), c.value.type == ValueType::Qword);
        EXPECT_EQ(key.readBinary(c.name).has_value(), c.value.type == ValueType::Binary);
    }
    EXPECT_EQ(key.readDword("dword"), 0xDEADBEEFu);
    EXPECT_EQ(key.readQword("qword"), 0x0123456789ABCDEFu);
    // Numbers are stored with the lowest byte first, so 0xDEADBEEF becomes EF BE AD DE.
    EXPECT_EQ(key.readValue("dword")->data, (std::vector<std::uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
    EXPECT_FALSE(key.readValue("missing"));
}

TEST_F(RegistryTest, RewritingAValueReplacesItsType) {
    auto key = createKey("Software\\Types");
    key.writeString("InstallVer", "1.0.0");
    key.writeDword("InstallVer", 7);
    EXPECT_FALSE(key.readString("InstallVer"));
    EXPECT_EQ(key.readDword("InstallVer"), 7u);
}

TEST_F(RegistryTest, DataThatDoesNotFitItsTypeIsRefused) {
    // The first two carry too few bytes, three for a 32-bit number and four for a 64-bit one. The
    // third has no data and a type made by casting a bare number.
    const Value cases[] = {
        {ValueType::Dword, {1, 2, 3}},
        {ValueType::Qword, {1, 2, 3, 4}},
        {static_cast<ValueType>(7), {}},
    };
    auto key = createKey("Software\\Types");
    for (const auto& value : cases) {
        try {
            key.writeValue("Bad", value);
            ADD_FAILURE() << "accepted type " << static_cast<int>(value.type);
        } catch (const RegistryError& error) {
            EXPECT_THAT(error.what(), HasSubstr("\"Bad\" of key \"Software\\Types\""));
        }
    }
    // All the cases used this one name, so a single check shows that no refused write left
    // anything behind.
    EXPECT_FALSE(key.valueExists("Bad"));
}

TEST_F(RegistryTest, KeyAndValueNamesMatchWithoutRegardToCase) {
    struct Case {
        const char* written;
        const char* asked;
        bool same;
    };
    // Matching must go beyond ASCII: Ǆ and its title-case form ǅ both fold to ǆ. The rows marked
    // false guard against folding too much.
    const Case cases[] = {
        {"InstallLang", "INSTALLLANG", true},
        {"ÄB", "äb", true},
        {"ΟΔΟΣ", "οδος", true},  // final sigma folds like sigma
        {"ПРИВЕТ", "привет", true},
        {"Ǆ", "ǅ", true},
        {"\u212A", "k", true},  // Kelvin sign
        {"가나", "가나", true},
        {"가", "나", false},
        {"ß", "SS", false},  // simple folding maps one letter to one
        {"A", "B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written + std::string(" / ") + c.asked);
        auto key = createKey(std::string("Case\\") + c.written);
        key.writeString(c.written, "value");
        // The parent is asked for as "case" though it was created as "Case", so every part of the
        // path has to fold, not just the last.
        EXPECT_EQ(Key::exists(Root::CurrentUser, std::string("case\\") + c.asked), c.same);
        EXPECT_EQ(key.valueExists(c.asked), c.same);
        // Empties the parent, so that a key from one row cannot answer for a later one.
        Key::deleteTree(Root::CurrentUser, "Case");
    }
}

TEST_F(RegistryTest, NamesKeepTheSpellingTheyWereCreatedWith) {
    auto key = createKey("Software\\Zephlor");
    // Reaches the key created above under another spelling, and is the first to write the value,
    // so its capitals are the ones kept. The next write changes only the data.
    createKey("SOFTWARE\\ZEPHLOR").writeString("INSTALLLANG", "1033");
    key.writeString("InstallLang", "1042");
    EXPECT_THAT(createKey("Software").subKeyNames(), ElementsAre("Zephlor"));
    EXPECT_THAT(key.valueNames(), ElementsAre("INSTALLLANG"));
    EXPECT_EQ(key.readString("installlang"), "1042");
}

TEST_F(RegistryTest, KeysAreCreatedWithTheirParentsAndEnumerated) {
    auto leaf = createKey("A\\B\\C");
    EXPECT_EQ(leaf.path(), "A\\B\\C");
    EXPECT_TRUE(Key::exists(Root::CurrentUser, "A\\B"));
    createKey("A\\b2");
    createKey("A\\a1");
    // Subkeys come sorted without regard to case, whatever their order of creation; a plain byte
    // comparison would put "B" before "a1".
    EXPECT_THAT(createKey("A").subKeyNames(), ElementsAre("a1", "B", "b2"));

    leaf.writeDword("z", 1);
    leaf.writeDword("a", 2);
    leaf.writeDword("m", 3);
    // Names the existing "z" again, so it replaces that data, adds no fourth name and leaves "z"
    // in first place.
    leaf.writeDword("Z", 4);
    EXPECT_THAT(leaf.valueNames(), ElementsAre("z", "a", "m"));  // in order of creation
    EXPECT_THAT(Key::open(Root::CurrentUser, "", false)->subKeyNames(), ElementsAre("A"));
}

TEST_F(RegistryTest, DeleteValueAndDeleteTree) {
    auto parent = createKey("A");
    auto child = createKey("A\\B");
    createKey("A\\B\\C").writeString("deep", "x");
    createKey("A\\Sibling").writeString("kept", "y");
    child.writeString("v", "1");

    EXPECT_TRUE(child.deleteValue("V"));
    EXPECT_FALSE(child.deleteValue("v"));
    EXPECT_FALSE(child.valueExists("v"));

    child.writeString("v", "1");
    // Opened before the deletion, so that a handle whose key has gone can be tried below.
    auto grandChild = *Key::open(Root::CurrentUser, "A\\B\\C", false);
    EXPECT_TRUE(Key::deleteTree(Root::CurrentUser, "a\\b"));
    EXPECT_FALSE(Key::deleteTree(Root::CurrentUser, "A\\B"));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "A\\B\\C"));
    EXPECT_EQ(Key::open(Root::CurrentUser, "A\\Sibling", false)->readString("kept"), "y");
    EXPECT_THAT(parent.subKeyNames(), ElementsAre("Sibling"));

    // A handle on a deleted key reads nothing and cannot write, even once the name is reused.
    auto recreated = createKey("A\\B\\C");
    EXPECT_TRUE(recreated.valueNames().empty());
    EXPECT_FALSE(grandChild.readString("deep"));
    EXPECT_THROW(grandChild.writeString("late", "z"), RegistryError);
    EXPECT_FALSE(recreated.valueExists("late"));
}

TEST_F(RegistryTest, KeyPathsAreNormalisedAndBadNamesRefused) {
    createKey("\\Software\\X\\").writeString("v", "1");
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\X", false)->readString("v"), "1");
    EXPECT_EQ(Key::open(Root::CurrentUser, "\\Software\\X", false)->path(), "Software\\X");

    EXPECT_THROW(Key::open(Root::CurrentUser, "A\\\\B", true), RegistryError);
    EXPECT_THROW(Key::open(Root::CurrentUser, "bad\xff", true), RegistryError);
    // The length is passed explicitly because a view built from the bare literal would end at the
    // zero byte and hold just "a".
    EXPECT_THROW(createKey("A").writeString(std::string_view("a\0b", 3), "x"), RegistryError);
    // A lone backslash comes down to the root itself, which can be opened but not deleted.
    EXPECT_THROW(Key::deleteTree(Root::CurrentUser, "\\"), RegistryError);
}

TEST_F(RegistryTest, AMissingHiveFileMeansAbsentKeysAndIsNotCreatedByReading) {
    openExistingHives();
    for (const auto root : {Root::CurrentUser, Root::LocalMachine}) {
        EXPECT_FALSE(Key::open(root, "Software\\Zephlor", false));
        EXPECT_FALSE(Key::exists(root, "Software"));
        EXPECT_FALSE(Key::deleteTree(root, "Software"));
    }
    // Checked after opening, asking and deleting, as any of these could have left a file behind.
    EXPECT_FALSE(std::filesystem::exists(hives_.currentUser()));
    EXPECT_FALSE(std::filesystem::exists(hives_.localMachine()));

    createKey("Software", Root::LocalMachine).writeString("v", "machine");
    openExistingHives();
    EXPECT_FALSE(std::filesystem::exists(hives_.currentUser()));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, "Software"));
    EXPECT_EQ(Key::open(Root::LocalMachine, "Software", false, true)->readString("v"), "machine");
}

TEST_F(RegistryTest, HiveLocationsFollowTheEnvironment) {
    EXPECT_EQ(hivePath(Root::CurrentUser), hives_.currentUser());
    EXPECT_EQ(hivePath(Root::LocalMachine), hives_.localMachine());

    ::unsetenv("NEMRIX_HKCU_PATH");
    ::unsetenv("NEMRIX_HKLM_PATH");
    // Keeps the default user hive inside the test's own folder, because a key is really written
    // there below. The machine default is only compared, never opened.
    const auto config = hives_.folder() / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(hivePath(Root::CurrentUser), config / "nemrix" / "registry" / "HKCU.db");
    EXPECT_EQ(hivePath(Root::LocalMachine), "/var/lib/nemrix/registry/HKLM.db");

    createKey("Software").writeDword("v", 1);
    for (const auto& folder : {config / "nemrix", config / "nemrix" / "registry"}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryTest, FailuresNameTheHiveFileAndTheReason) {
    std::filesystem::create_directories(hives_.folder() / "machine");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // hive is opened.
    std::ofstream(hives_.folder() / "machine" / "HKLM.db") << "this is not a database, just text";
    std::ofstream(hives_.folder() / "user") << "a file where the folder should be";
    struct Case {
        Root root;
        const char* reason;
    };
    const Case cases[] = {
        {Root::LocalMachine, "not a database"},
        {Root::CurrentUser, "Not a directory"},
    };
    for (const auto& c : cases) {
        try {
            Key::open(c.root, "Software", true);
            ADD_FAILURE() << "opened " << hivePath(c.root);
        } catch (const RegistryError& error) {
            EXPECT_THAT(error.what(), HasSubstr(hivePath(c.root).string()));
            EXPECT_THAT(error.what(), HasSubstr(c.reason));
        }
    }
}

TEST_F(RegistryTest, ThreadsWriteTheSameKeyAtOnce) {
    constexpr int threadCount = 4;
    constexpr int writesEach = 100;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(threadCount, 0);
    for (int t = 0; t < threadCount; ++t) {
        // Takes t by value, as the loop goes on changing it. Each thread touches only its own
        // element of a vector that is never resized, so the counts need no lock.
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < writesEach; ++i) {
                auto key = *Key::open(Root::CurrentUser, "Software\\Threads", true);
                const auto name = "t" + std::to_string(t) + "-" + std::to_string(i);
                key.writeString(name, name);
                mismatches[t] += key.readString(name) != name;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(mismatches, ::testing::Each(0));
    // Every name is distinct, from "t0-0" to "t3-99", so 4 * 100 = 400 values must remain; a lost
    // write would lower the count.
    EXPECT_EQ(createKey("Software\\Threads").valueNames().size(),
              std::size_t{threadCount * writesEach});
}

}  // namespace
