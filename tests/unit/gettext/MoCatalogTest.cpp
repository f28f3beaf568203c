/*
 * Tests for MoCatalog, which parses .mo bytes through Parse or a file through Load and answers
 * Lookup. Catalogues come from msgfmt through CompileCatalog, from MoBytes, or are built word by
 * word. PutWord and GetWord read and patch the little-endian header words and tables to reorder
 * entries or damage them. The cases check both byte orders with and without a hash table, charset
 * reading, empty and plural entries, refusal of every truncation, oversized files and hostile
 * header words, and a lookup time that stays short.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gettext/MoCatalog.h"
#include "support/TempDir.h"
#include "unit/gettext/CatalogFixture.h"

namespace setup {
namespace {

// Four entries, the third under the context "QPlatformTheme". With the header entry, msgfmt writes
// five entries.
const std::vector<test::PoEntry> kEntries = {
    {"Volgende >", "Suivant >"},
    {"Welkom bij het installatie programma ", "Bienvenue dans le programme d'installation "},
    {"&Yes", "&Oui", "QPlatformTheme"},
    {"Français", "Français"},
};

std::string Compiled(const std::vector<std::string>& options) {
  test::TempDir tmp;
  EXPECT_TRUE(test::CompileCatalog(tmp / "t.mo", kEntries, options));
  return test::ReadFile(tmp / "t.mo");
}

struct Layout {
  std::vector<std::string> msgfmtOptions;
  unsigned char firstByte;  // shows the byte order msgfmt really wrote
};

void PrintTo(const Layout& layout, std::ostream* out) {
  for (const auto& option : layout.msgfmtOptions) *out << option << ' ';
}

class MoLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(MoLayoutTest, ReadsWhatMsgfmtWrites) {
  const std::string bytes = Compiled(GetParam().msgfmtOptions);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), GetParam().firstByte);

  const auto catalog = MoCatalog::Parse(bytes);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Charset(), "UTF-8");
  EXPECT_TRUE(catalog->DeclaresUtf8());
  EXPECT_EQ(catalog->Lookup("Volgende >"), "Suivant >");
  EXPECT_EQ(catalog->Lookup("Welkom bij het installatie programma "),
            "Bienvenue dans le programme d'installation ");
  EXPECT_EQ(catalog->Lookup("Français"), "Français");
  // A context entry is stored as context, byte 0x04, then key. The bare "&Yes" is not found,
  // because it exists only under its context.
  EXPECT_EQ(catalog->Lookup("QPlatformTheme\x04&Yes"), "&Oui");
  EXPECT_FALSE(catalog->Lookup("&Yes"));
  // Matching is exact: dropping the trailing space misses. The empty key names the header entry,
  // yet Lookup does not return it.
  EXPECT_FALSE(catalog->Lookup("Welkom bij het installatie programma"));
  EXPECT_FALSE(catalog->Lookup(""));
}

// 0xde is the low byte of the magic 0x950412de, written first in little-endian order; 0x95 is its
// high byte, written first in big-endian order.
INSTANTIATE_TEST_SUITE_P(ByteOrderAndHashTable, MoLayoutTest,
                         ::testing::Values(Layout{{}, 0xde}, Layout{{"--no-hash"}, 0xde},
                                           Layout{{"--endianness=big"}, 0x95},
                                           Layout{{"--endianness=big", "--no-hash"}, 0x95}));

TEST(MoCatalogTest, HeaderCharsetIsRead) {
  for (const std::string charset : {"UTF-8", "ISO-8859-1", "CP1252"}) {
    test::TempDir tmp;
    ASSERT_TRUE(test::CompileCatalog(tmp / "t.mo", {{"Adres", "Adresse"}}, {}, charset));
    const auto catalog = MoCatalog::Load(tmp / "t.mo");
    ASSERT_TRUE(catalog) << charset;
    EXPECT_EQ(catalog->Charset(), charset);
    // DeclaresUtf8 holds only for the exact charset "UTF-8", not for the others read from the
    // header.
    EXPECT_EQ(catalog->DeclaresUtf8(), charset == "UTF-8");
  }
}

TEST(MoCatalogTest, EmptyTranslationIsNoTranslation) {
  const auto catalog = MoCatalog::Parse(test::MoBytes({{"Adres", ""}, {"Poort", "Port"}}));
  ASSERT_TRUE(catalog);
  EXPECT_FALSE(catalog->Lookup("Adres"));
  EXPECT_EQ(catalog->Lookup("Poort"), "Port");
}

// The original is "bestand", NUL, "bestanden": 7 + 1 + 9 = 17 bytes. The translation is 7 + 1 + 8
// = 16 bytes. A lookup by the singular gives the text before the first NUL.
TEST(MoCatalogTest, PluralEntryGivesItsFirstForm) {
  const auto catalog = MoCatalog::Parse(test::MoBytes(
      {{std::string("bestand\0bestanden", 17), std::string("fichier\0fichiers", 16)}}));
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Lookup("bestand"), "fichier");
}

TEST(MoCatalogTest, MissingFileOrFolderIsNoCatalogue) {
  test::TempDir tmp;
  EXPECT_FALSE(MoCatalog::Load(tmp / "missing.mo"));
  // A folder path gives no catalogue, just as a missing file does.
  EXPECT_FALSE(MoCatalog::Load(tmp.Path()));
}

// Every prefix, from 0 bytes up to one byte short of the whole, must be refused.
TEST(MoCatalogTest, EveryTruncationIsUnusable) {
  const std::string bytes = Compiled({});
  ASSERT_TRUE(MoCatalog::Parse(bytes));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(MoCatalog::Parse(std::string_view(bytes).substr(0, size))) << size;
  }
}

// Writes value little-endian: 0x950412de becomes de 12 04 95. It therefore suits only the
// little-endian catalogues used here.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

// Reads four bytes from the highest address down, so that bytes de 12 04 95 give 0x950412de.
std::uint32_t GetWord(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Swaps two entries in both string tables, and their numbers in the hash table, so
// that the keys are no longer sorted and only the hash table can find them.
std::string SwapEntries(std::string bytes, std::uint32_t a, std::uint32_t b) {
  // Header words 12 and 16 give the offsets of the original and translation tables. Each table
  // entry is 8 bytes, length at +0 and offset at +4. Both tables are swapped so that each original
  // keeps its translation.
  for (const std::size_t table : {GetWord(bytes, 12), GetWord(bytes, 16)}) {
    for (const std::size_t half : {0u, 4u}) {
      const std::uint32_t first = GetWord(bytes, table + 8 * a + half);
      PutWord(bytes, table + 8 * a + half, GetWord(bytes, table + 8 * b + half));
      PutWord(bytes, table + 8 * b + half, first);
    }
  }
  // Header word 20 is the number of hash slots and word 24 their offset. A slot holds an entry
  // number plus one.
  const std::uint32_t slots = GetWord(bytes, 20);
  const std::uint32_t hash = GetWord(bytes, 24);
  for (std::uint32_t slot = 0; slot < slots; ++slot) {
    const std::uint32_t entry = GetWord(bytes, hash + 4 * slot);
    // entry keeps the value read before either write, so a slot rewritten from a+1 to b+1 is not
    // swapped back by the second test.
    if (entry == a + 1) PutWord(bytes, hash + 4 * slot, b + 1);
    if (entry == b + 1) PutWord(bytes, hash + 4 * slot, a + 1);
  }
  return bytes;
}

TEST(MoCatalogTest, HashTableFindsWhatTheSortedSearchCannot) {
  // Entries as msgfmt sorts them: "", "Français", "QPlatformTheme\x04&Yes", ...
  const std::string sorted = Compiled({});
  ASSERT_GE(GetWord(sorted, 20), 3u);
  // Swaps entry 1, "Français", with entry 4, the last of the five in sorted order. The keys are
  // then out of order for a sorted search.
  const std::string hashed = SwapEntries(sorted, 1, 4);
  const std::string searched = SwapEntries(Compiled({"--no-hash"}), 1, 4);
  const auto withHash = MoCatalog::Parse(hashed);
  const auto withoutHash = MoCatalog::Parse(searched);
  ASSERT_TRUE(withHash && withoutHash);
  for (const auto& entry : kEntries) {
    const std::string key = entry.context.empty() ? entry.key : entry.context + '\x04' + entry.key;
    EXPECT_EQ(withHash->Lookup(key), entry.translation) << key;
  }
  // Without a hash table, the sorted search misses "Français" in its moved place.
  EXPECT_FALSE(withoutHash->Lookup("Français"));
}

// A catalogue that fills the size limit with one long original, "Volgende >" followed
// by filler, and a hash table whose every slot names it: each probe of a lookup meets
// that original. Reading it whole at every probe cost seconds per lookup; reading only
// as far as the key reaches costs nothing worth measuring.
std::string OneLongOriginalInEverySlot() {
  // 100,003 slots, each holding 3, which names entry 2, the long original.
  const std::uint32_t slots = 100'003;
  const std::string header = "Content-Type: text/plain; charset=UTF-8\n";
  // A 28-byte header plus 3 entries of 16 bytes, 8 for the original and 8 for the translation. The
  // originals table is at 28, the translations at 52, and the hash table starts at 76.
  std::string bytes(28 + 3 * 16, '\0');
  PutWord(bytes, 0, 0x950412de);
  PutWord(bytes, 8, 3);
  PutWord(bytes, 12, 28);
  PutWord(bytes, 16, 28 + 24);
  PutWord(bytes, 20, slots);
  PutWord(bytes, 24, static_cast<std::uint32_t>(bytes.size()));
  for (std::uint32_t slot = 0; slot < slots; ++slot) bytes += std::string("\3\0\0\0", 4);
  // Writes the text's length and the current end of bytes into the table entry, then appends the
  // text and a NUL. Each call grows bytes by its length plus one.
  const auto add = [&bytes](std::size_t entry, const std::string& text) {
    PutWord(bytes, entry, static_cast<std::uint32_t>(text.size()));
    PutWord(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()));
    bytes += text;
    bytes += '\0';
  };
  // Sorted as msgfmt sorts: "", "Adres", "Volgende >...".
  add(28, "");
  add(28 + 8, "Adres");
  // The translation of the empty original is the header, so that the charset can be read.
  add(52, header);
  add(52 + 8, "Adresse");
  add(52 + 16, "Suivant");
  // The long original adds 10 + filler + 1 bytes, so the catalogue ends 53 bytes below
  // kLargestFile.
  const std::size_t filler = MoCatalog::kLargestFile - bytes.size() - 64;
  add(28 + 16, "Volgende >" + std::string(filler, 'x'));
  return bytes;
}

TEST(MoCatalogTest, LookupsReadNoFurtherIntoAnOriginalThanTheKey) {
  const std::string bytes = OneLongOriginalInEverySlot();
  ASSERT_LE(bytes.size(), MoCatalog::kLargestFile);
  const auto catalog = MoCatalog::Parse(bytes);
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(catalog->DeclaresUtf8());
  for (int round = 0; round < 20; ++round) {
    // Both keys agree with the long original over their own length but are not the whole original,
    // so neither is found.
    EXPECT_FALSE(catalog->Lookup("Volgende >"));
    EXPECT_FALSE(catalog->Lookup("Volgende >x"));
    EXPECT_FALSE(catalog->Lookup("Welkom"));
    // Past the hash table's long chain, the sorted search still finds the entry.
    EXPECT_EQ(catalog->Lookup("Adres"), "Adresse");
  }
}

// The limit holds for the bytes themselves and for a file, whatever size it claims.
TEST(MoCatalogTest, AFileLargerThanACatalogueOfOursIsRefused) {
  // A catalogue exactly kLargestFile bytes long, padded with NULs, is accepted by both Parse and
  // Load. One more byte is refused by both.
  std::string bytes = test::MoBytes({{"Adres", "Adresse"}});
  bytes.resize(MoCatalog::kLargestFile, '\0');
  test::TempDir tmp;
  test::WriteFile(tmp / "limit.mo", bytes);
  EXPECT_TRUE(MoCatalog::Parse(bytes));
  ASSERT_TRUE(MoCatalog::Load(tmp / "limit.mo"));
  EXPECT_EQ(MoCatalog::Load(tmp / "limit.mo")->Lookup("Adres"), "Adresse");

  bytes += '\0';
  test::WriteFile(tmp / "over.mo", bytes);
  EXPECT_FALSE(MoCatalog::Parse(bytes));
  EXPECT_FALSE(MoCatalog::Load(tmp / "over.mo"));

  // A sparse file of a tebibyte costs no memory to make and must cost none to refuse.
  const auto sparse = tmp / "sparse.mo";
  test::WriteFile(sparse, test::MoBytes({{"Adres", "Adresse"}}));
  // The file claims 2^40 bytes. Load must return no catalogue without throwing.
  std::filesystem::resize_file(sparse, std::uintmax_t{1} << 40);
  std::optional<MoCatalog> loaded;
  EXPECT_NO_THROW(loaded = MoCatalog::Load(sparse));
  EXPECT_FALSE(loaded);
}

struct Damage {
  const char* what;
  std::size_t at;  // offset of the little-endian word replaced
  std::uint32_t value;
  // Whether Parse is expected to accept the damaged bytes.
  bool usable;
};

// The fixture from MoBytes: 3 entries; originals at 28, translations at 52, strings
// from 76 on; the first original (the header key "") is 0 bytes long at 76.
class MoDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(MoDamageTest, HostileWordsNeverReachBeyondTheFile) {
  std::string bytes = test::MoBytes({{"Adres", "Adresse"}, {"Poort", "Port"}});
  // Two entries plus the header give the 3-entry layout described above the fixture.
  PutWord(bytes, GetParam().at, GetParam().value);
  EXPECT_EQ(MoCatalog::Parse(bytes).has_value(), GetParam().usable) << GetParam().what;
}

// The revision word accepts a change in its low 16 bits but not in its high 16 bits. In the last
// case, the length of "Adres", the second original, goes from 5 to 6, so its counted bytes include
// its own NUL; refusal shows Parse wants a NUL right after the counted length.
INSTANTIATE_TEST_SUITE_P(
    Words, MoDamageTest,
    ::testing::Values(Damage{"bad magic", 0, 0x12345678, false},
                      Damage{"minor revision", 4, 0x00000001, true},
                      Damage{"major revision 1", 4, 0x00010000, false},
                      Damage{"huge count", 8, 0xffffffff, false},
                      Damage{"count past the tables", 8, 4, false},
                      Damage{"originals past the end", 12, 0xfffffff0, false},
                      Damage{"translations past the end", 16, 0x7fffffff, false},
                      Damage{"hash table past the end", 20, 0x40000000, false},
                      Damage{"no hash table, any offset", 24, 0xffffffff, true},
                      Damage{"string length past the end", 28, 0xffffffff, false},
                      Damage{"string offset past the end", 32, 0xfffffffe, false},
                      Damage{"string without its NUL", 36, 6, false}),
    [](const auto& testCase) {
      // "bad magic" -> "BadMagic": test names take letters and digits only.
      std::string name;
      // Capitalises each lowercase letter that starts a word and drops everything that is not a
      // letter or digit: "string without its NUL" gives "StringWithoutItsNUL" and "major revision
      // 1" gives "MajorRevision1".
      bool wordStart = true;
      for (const char* c = testCase.param.what; *c != '\0'; ++c) {
        const bool lower = *c >= 'a' && *c <= 'z';
        const bool word = lower || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (word) name += wordStart && lower ? static_cast<char>(*c - 'a' + 'A') : *c;
        wordStart = !word;
      }
      return name;
    });

}  // namespace
}  // namespace setup
