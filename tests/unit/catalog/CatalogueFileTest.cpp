/*
 * Exercises CatalogueFile on images that are built in memory, written to a temporary folder and
 * opened from there. The images share one layout: a 116-byte header, 72 bytes for each field
 * descriptor, then the records. Damage is done to the plain image at fixed offsets and enciphering
 * comes last, so the same edits serve plain and enciphered files. The fixture's tests run once for
 * each password, the empty one meaning a plain file; a table of faulty images covers the refusals
 * of Open, and single tests cover its remaining rules.
 */
#include <cmath>

#include "CatalogueTestKit.h"

using namespace catalogtest;

namespace {

// Every fixed kind and two texts, placed out of order within the record.
CatalogueDescription AllKinds() {
    CatalogueDescription d;
    // The last two arguments are the offset in the record and the text width. The fields fill
    // bytes 0 to 51 without a gap, so a wrong width or offset would pick up a neighbour's bytes.
    // The first field in number order lies at offset 40, which shows that the descriptor's offset
    // counts and not the field order.
    d.fields = {
        Field("text", FieldKind::Text, 40, 8),   Field("byte", FieldKind::Byte, 0),
        Field("short", FieldKind::Short, 1),     Field("integer", FieldKind::Integer, 3),
        Field("long", FieldKind::Long, 7),       Field("float", FieldKind::Float, 15),
        Field("double", FieldKind::Double, 19),  Field("logical", FieldKind::Logical, 27),
        Field("date", FieldKind::DateTime, 28),  Field("routine", FieldKind::RoutineAddress, 36),
        Field(Gbk("名字").c_str(), FieldKind::Text, 48, 4),
    };
    // The values are picked to expose wrong conversions: 200 and 0xDEADBEEF turn negative if read
    // as signed, 1 shifted by 40 is lost in 32 bits, and the two Chinese characters fill all 4
    // bytes of their field, leaving no room for a closing zero.
    d.records.push_back({FieldValue::OfText("abc"), Integer(ValueKind::Byte, 200), Integer(ValueKind::Short, -3),
                         FieldValue::OfInteger(-70000), FieldValue::OfLong(1LL << 40), Real(ValueKind::Float, 2.5),
                         FieldValue::OfDouble(-0.125), FieldValue::OfLogical(true), Real(ValueKind::DateTime, 45000.5),
                         Integer(ValueKind::RoutineAddress, 0xDEADBEEF), FieldValue::OfText(Gbk("英雄"))});
    d.records.push_back(std::vector<FieldValue>(d.fields.size()));  // all zero bytes
    return d;
}

// The test parameter is the password. Test bodies build, open and read back with the same one, so
// they need no branch for plain files.
class CatalogueFileTest : public ::testing::TestWithParam<const char*> {
protected:
    Text password() const { return GetParam(); }
    Text Make(const CatalogueDescription& d, const char* name = "cat.edb") {
        const Text path = folder.File(name);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. A failed write is reported and the path is returned all the same.
        EXPECT_TRUE(WriteCatalogueFile(path, BuildCatalogue(d, password())));
        return path;
    }
    // Writes a plain image after editing it, enciphered when the test is.
    Text MakeImage(Bytes plain, const char* name = "cat.edb") {
        // The image is taken by value, so enciphering it here leaves the caller's plain copy as it
        // was.
        if (!password().empty()) EncipherCatalogueImage(plain, password());
        const Text path = folder.File(name);
        EXPECT_TRUE(WriteCatalogueFile(path, plain));
        return path;
    }
    // Members are destroyed in reverse order, so file goes before the folder in which its file
    // lies; keep this order.
    TempFolder folder;
    CatalogueFile file;
};

TEST_P(CatalogueFileTest, ReadsEveryKindAsStored) {
    ASSERT_TRUE(file.Open(Make(AllKinds()), password())) << DescribeCatalogueError(file.LastError());
    EXPECT_EQ(file.CurrentRecordNumber(), 1);
    EXPECT_EQ(file.RecordCount(), 2);
    EXPECT_EQ(file.IsEnciphered(), !password().empty());
    EXPECT_EQ(file.ReadField(1).text, "abc");
    EXPECT_EQ(file.ReadField(1).kind, ValueKind::Text);
    EXPECT_EQ(file.ReadField(2).integer, 200);
    EXPECT_EQ(file.ReadField(2).kind, ValueKind::Byte);
    EXPECT_EQ(file.ReadField(3).integer, -3);
    EXPECT_EQ(file.ReadField(4).integer, -70000);
    EXPECT_EQ(file.ReadField(5).integer, 1LL << 40);
    // The real values used here are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(file.ReadField(6).real, 2.5);
    EXPECT_EQ(file.ReadField(6).kind, ValueKind::Float);
    EXPECT_EQ(file.ReadField(7).real, -0.125);
    EXPECT_EQ(file.ReadField(8).integer, 1);
    EXPECT_EQ(file.ReadField(8).kind, ValueKind::Logical);
    EXPECT_EQ(file.ReadField(9).real, 45000.5);
    EXPECT_EQ(file.ReadField(9).kind, ValueKind::DateTime);
    EXPECT_EQ(file.ReadField(10).integer, 0xDEADBEEF);
    EXPECT_EQ(file.ReadField(11).text, Gbk("英雄"));
    // Field numbers start at 1 but Fields() is indexed from 0, so field 11 is entry 10.
    EXPECT_EQ(file.Fields()[10].name, Gbk("名字"));
    // A field number that names no field reads as nothing, without harm.
    EXPECT_EQ(file.ReadField(0).kind, ValueKind::None);
    EXPECT_EQ(file.ReadField(12).kind, ValueKind::None);
    EXPECT_FALSE(file.WriteField(12, FieldValue::OfInteger(1)));

    ASSERT_TRUE(file.GoTo(2));
    EXPECT_EQ(file.ReadField(1).text, "");
    // The kind comes from the descriptor, so a record of zero bytes still gives an empty text and
    // not a value of kind None.
    EXPECT_EQ(file.ReadField(1).kind, ValueKind::Text);
    EXPECT_EQ(file.ReadField(8).integer, 0);
}

TEST_P(CatalogueFileTest, GoToKeepsTheCursorWithinTheRecords) {
    ASSERT_TRUE(file.Open(Make(AllKinds()), password()));
    // Targets below 1 land on record 1 and those beyond the end on the last record, and GoTo
    // returns true even then, so its result does not tell whether the wanted record exists. The
    // smallest int is written as a subtraction because 2147483648 alone does not fit in an int.
    const struct {
        int target;
        int landsOn;
    } cases[] = {{2, 2}, {0, 1}, {-5, 1}, {12, 2}, {1, 1}, {2147483647, 2}, {-2147483647 - 1, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(file.GoTo(c.target));
        EXPECT_EQ(file.CurrentRecordNumber(), c.landsOn) << "GoTo " << c.target;
    }
    file.GoTo(2);
    file.GoToFirst();
    EXPECT_EQ(file.CurrentRecordNumber(), 1);
}

TEST_P(CatalogueFileTest, AFileWithoutRecordsReadsEmptyAndRefusesWrites) {
    CatalogueDescription d = AllKinds();
    d.records.clear();
    ASSERT_TRUE(file.Open(Make(d), password()));
    // GoTo succeeds and the record number is 1 even though there is no record, so neither proves
    // that one exists. Reads give the empty value of the field's kind, and only the write is
    // refused.
    EXPECT_TRUE(file.GoTo(5));
    EXPECT_EQ(file.CurrentRecordNumber(), 1);
    EXPECT_EQ(file.ReadField(1).kind, ValueKind::Text);
    EXPECT_EQ(file.ReadField(1).text, "");
    EXPECT_EQ(file.ReadField(9).real, 0);
    EXPECT_EQ(file.ReadField(9).kind, ValueKind::DateTime);
    EXPECT_FALSE(file.WriteField(4, FieldValue::OfInteger(1)));
}

TEST_P(CatalogueFileTest, OpenCutsAShortDataAreaToItsWholeRecords) {
    CatalogueDescription d;
    d.fields = {Field("n", FieldKind::Integer), Field("t", FieldKind::Text, -1, 12)};
    // A record takes 4 + 12 = 16 bytes, so the 8 bytes added below are half a record.
    for (int r = 1; r <= 10; ++r) d.records.push_back({FieldValue::OfInteger(r), FieldValue::OfText("r")});
    Bytes plain = BuildCatalogue(d, "");
    const std::size_t end = plain.size();
    PutInt32(plain, 16, 12);                    // claims 12 records
    plain.insert(plain.end(), 8, 0x77);         // and half of an eleventh is there
    const Text path = MakeImage(plain);
    // Opening in the default mode changes the file: the count drops from 12 to 10 and the 8 loose
    // bytes are cut off.
    ASSERT_TRUE(file.Open(path, password()));
    EXPECT_EQ(file.RecordCount(), 10);
    EXPECT_TRUE(file.GoTo(11));
    EXPECT_EQ(file.ReadField(1).integer, 10);
    file.Close();
    const Bytes after = PlainImageOf(path, password());
    EXPECT_EQ(after.size(), end);
    EXPECT_EQ(GetInt32(after, 16), 10);
}

TEST_P(CatalogueFileTest, OpenCutsOffBytesAfterTheLastRecord) {
    CatalogueDescription d = AllKinds();
    Bytes plain = BuildCatalogue(d, "");
    const std::size_t end = plain.size();
    plain.insert(plain.end(), 500, 0x41);  // more than a record, but the header claims 2
    const Text path = MakeImage(plain);
    ASSERT_TRUE(file.Open(path, password()));
    file.Close();
    const Bytes after = PlainImageOf(path, password());
    EXPECT_EQ(after.size(), end);
    // The count is not raised to take in the extra bytes. The lower of the claimed count and the
    // whole records there wins: 10 of 12 in the test above, 2 here.
    EXPECT_EQ(GetInt32(after, 16), 2);
}

// Files that an open for writing would mend: a header claiming 12 records
// over 10 and a half, and two whole records followed by 500 bytes.
struct Damaged {
    const char* what;
    Bytes plain;
    // Field n holds its record's own number, so this is both the expected count and the value to
    // be read from the last record.
    std::int32_t wholeRecords;
};
std::vector<Damaged> DamagedImages() {
    CatalogueDescription d;
    d.fields = {Field("n", FieldKind::Integer), Field("t", FieldKind::Text, -1, 12)};
    for (int r = 1; r <= 10; ++r) d.records.push_back({FieldValue::OfInteger(r), FieldValue::OfText("r")});
    Bytes cut = BuildCatalogue(d, "");
    PutInt32(cut, 16, 12);
    cut.insert(cut.end(), 8, 0x77);
    // The first image is already built as a separate byte array, so the description can now be cut
    // to two records for the second.
    d.records.resize(2);
    Bytes trailing = BuildCatalogue(d, "");
    trailing.insert(trailing.end(), 500, 0x41);
    return {{"cut short", cut, 10}, {"bytes after the last record", trailing, 2}};
}

TEST_P(CatalogueFileTest, AReadOnlyOpenSeesTheWholeRecordsAndLeavesTheBytesAlone) {
    for (const Damaged& damaged : DamagedImages()) {
        SCOPED_TRACE(damaged.what);
        const Text path = MakeImage(damaged.plain);
        // These are the raw bytes on disk, not deciphered, so even a rewrite that deciphers to the
        // same content would show.
        const Bytes before = ReadWholeFile(path);
        ASSERT_TRUE(file.Open(path, password(), CatalogueAccess::ReadOnly));
        EXPECT_EQ(file.RecordCount(), damaged.wholeRecords);
        ASSERT_TRUE(file.GoTo(damaged.wholeRecords + 5));
        EXPECT_EQ(file.CurrentRecordNumber(), damaged.wholeRecords);
        EXPECT_EQ(file.ReadField(1).integer, damaged.wholeRecords);
        EXPECT_FALSE(file.WriteField(1, FieldValue::OfInteger(99)));  // never writes
        // Closing comes before the comparison so that anything written on close is caught as well.
        file.Close();
        EXPECT_EQ(ReadWholeFile(path), before);
    }
}

TEST_P(CatalogueFileTest, ACandidateIsRefusedWhenItWouldNeedARepair) {
    for (const Damaged& damaged : DamagedImages()) {
        SCOPED_TRACE(damaged.what);
        const Text path = MakeImage(damaged.plain);
        const Bytes before = ReadWholeFile(path);
        // The default mode would mend these images and ReadOnly would work around the damage;
        // Candidate does neither and reports NeedsRepair with the file untouched.
        EXPECT_FALSE(file.Open(path, password(), CatalogueAccess::Candidate));
        EXPECT_EQ(file.LastError(), CatalogueError::NeedsRepair);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadWholeFile(path), before);
    }
    // A sound file opens in the same mode, so the refusals above come from the damage and not from
    // the mode.
    EXPECT_TRUE(file.Open(Make(AllKinds(), "whole.edb"), password(), CatalogueAccess::Candidate));
    EXPECT_EQ(file.RecordCount(), 2);
}

TEST_P(CatalogueFileTest, TextEndsAtItsFirstZeroByte) {
    CatalogueDescription d;
    d.fields = {Field("t", FieldKind::Text, -1, 6), Field("after", FieldKind::Byte)};
    d.records = {{FieldValue::OfText("abcdef"), Integer(ValueKind::Byte, 'X')},
                 {FieldValue(), FieldValue()},
                 {FieldValue(), FieldValue()}};
    Bytes plain = BuildCatalogue(d, "");
    // Records start at 116 + 144 = 260 and take 6 + 1 = 7 bytes, so record 2 is at first + 7 and
    // record 3 at first + 14. The bytes are planted with memcpy because a string copy would stop
    // at the zeros.
    const std::size_t first = 116 + 72 * 2;
    std::memcpy(plain.data() + first + 7, "\0bcdef", 6);  // record 2: first byte zero
    std::memcpy(plain.data() + first + 14, "ab\0d\0f", 6); // record 3: zero in the middle
    ASSERT_TRUE(file.Open(MakeImage(plain), password()));
    EXPECT_EQ(file.ReadField(1).text, "abcdef");  // all six bytes, not running on into the next field
    file.GoTo(2);
    EXPECT_EQ(file.ReadField(1).text, "");
    file.GoTo(3);
    EXPECT_EQ(file.ReadField(1).text, "ab");
}

TEST_P(CatalogueFileTest, LogicalAndDateTimeReadWithinTheirRanges) {
    CatalogueDescription d;
    d.fields = {Field("l", FieldKind::Logical), Field("d", FieldKind::DateTime)};
    d.records = {{Integer(ValueKind::Logical, 1), Real(ValueKind::DateTime, 3e6)},
                 {Integer(ValueKind::Logical, 0), Real(ValueKind::DateTime, -7e5)},
                 {Integer(ValueKind::Logical, 1), Real(ValueKind::DateTime, NAN)}};
    Bytes plain = BuildCatalogue(d, "");
    // The first record's logical byte. Any reading but 0 or 1 would break callers that compare
    // with 1, so 2 has to read as 1.
    plain[116 + 72 * 2] = 2;  // a logical byte of 2
    ASSERT_TRUE(file.Open(MakeImage(plain), password()));
    EXPECT_EQ(file.ReadField(1).integer, 1);
    // Dates outside -657434 to 2958465 are pulled to the nearer end: 3000000 reads as 2958465 and
    // -700000 as -657434.
    EXPECT_EQ(file.ReadField(2).real, 2958465);
    file.GoTo(2);
    EXPECT_EQ(file.ReadField(1).integer, 0);
    EXPECT_EQ(file.ReadField(2).real, -657434);
    file.GoTo(3);
    // NaN compares false with every number and can slip through a range check built on
    // comparisons, so it has a case of its own. The test leaves open which number replaces it.
    EXPECT_FALSE(std::isnan(file.ReadField(2).real));
}

TEST_P(CatalogueFileTest, WritesConvertBetweenNumbersAndRefuseOtherKinds) {
    const Text path = Make(AllKinds());
    ASSERT_TRUE(file.Open(path, password()));
    const Bytes before = PlainImageOf(path, password());
    EXPECT_FALSE(file.WriteField(7, FieldValue::OfText("3")));   // text into a double
    EXPECT_FALSE(file.WriteField(1, FieldValue::OfInteger(3)));  // number into a text
    // A logical takes only a logical value, even though 1 would be a fitting number.
    EXPECT_FALSE(file.WriteField(8, FieldValue::OfInteger(1)));  // number into a logical
    EXPECT_EQ(PlainImageOf(path, password()), before);

    EXPECT_TRUE(file.WriteField(7, FieldValue::OfInteger(3)));
    // The image is read while the file is still open, so a write must show in the file without
    // waiting for Close.
    const Bytes after = PlainImageOf(path, password());
    double stored = 0;
    // Record 1 starts at 116 + 72 * 11 = 908 and the double lies 19 bytes in, at 927.
    std::memcpy(&stored, after.data() + 116 + 72 * 11 + 19, 8);
    EXPECT_EQ(stored, 3.0);

    // Fractions are cut towards zero (7.9 gives 7, -2.7 gives -2). Values out of range stop at the
    // nearest limit: -4 gives 0 and 999 gives 255 in a byte, 1 shifted by 40 gives 2147483647 in
    // an integer, -1e30 the smallest 64-bit value. NaN becomes 0. Nothing wraps around, and the
    // write still returns true.
    const struct {
        int field;
        FieldValue value;
        double reads;
    } conversions[] = {
        {2, FieldValue::OfDouble(7.9), 7},        {2, FieldValue::OfInteger(-4), 0},       {2, FieldValue::OfInteger(999), 255},
        {3, FieldValue::OfDouble(-2.7), -2},      {4, FieldValue::OfLong(1LL << 40), 2147483647},
        {4, FieldValue::OfDouble(NAN), 0},        {5, FieldValue::OfDouble(-1e30), -9223372036854775807.0 - 1},
        {6, FieldValue::OfInteger(5), 5},         {7, Integer(ValueKind::Byte, 255), 255},
    };
    for (const auto& c : conversions) {
        ASSERT_TRUE(file.WriteField(c.field, c.value)) << "field " << c.field;
        EXPECT_EQ(NumberAsReal(file.ReadField(c.field)), c.reads) << "field " << c.field;
    }
    EXPECT_TRUE(file.WriteField(1, FieldValue::OfText("longer than eight")));
    EXPECT_EQ(file.ReadField(1).text, "longer t");
    // The field still holds the eight bytes of "longer t", so a shorter text must be closed with a
    // zero or the old tail would read on behind it.
    EXPECT_TRUE(file.WriteField(1, FieldValue::OfText("ab")));
    EXPECT_EQ(file.ReadField(1).text, "ab");
    EXPECT_TRUE(file.WriteField(8, FieldValue::OfLogical(false)));
    EXPECT_EQ(file.ReadField(8).integer, 0);
    // Nothing but the written fields changed: the second record is as it was.
    file.GoTo(2);
    EXPECT_EQ(file.ReadField(4).integer, 0);
    EXPECT_EQ(file.ReadField(1).text, "");
}

TEST_P(CatalogueFileTest, AFieldAcrossOffset4096ReadsAndWrites) {
    // Records of 100 bytes from offset 260: the text of record 39 (offset 20,
    // 40 bytes) lies at 4080 to 4119, across the first block boundary.
    CatalogueDescription d;
    d.fields = {Field("id", FieldKind::Integer, 0), Field("t", FieldKind::Text, 20, 40)};
    // The record size is set by hand, beyond the 60 bytes that the fields need, to bring record 39
    // onto the block boundary.
    d.recordSize = 100;
    for (int r = 1; r <= 60; ++r)
        d.records.push_back({FieldValue::OfInteger(r), FieldValue::OfText("hero-" + std::to_string(r) + "-abcdefghijklmnopqrstuvwxyz")});
    const std::int64_t first = 116 + 72 * 2;
    const int straddling = 39;
    // 260 + 38 * 100 + 20 = 4080. Checked here because, with any other layout, the test would pass
    // without crossing a boundary.
    ASSERT_EQ(first + (straddling - 1) * 100 + 20, 4080);
    const Text path = Make(d);
    ASSERT_TRUE(file.Open(path, password()));
    ASSERT_TRUE(file.GoTo(straddling));
    EXPECT_EQ(file.ReadField(1).integer, straddling);
    EXPECT_EQ(file.ReadField(2).text, "hero-" + std::to_string(straddling) + "-abcdefghijklmnopqrstuvwxyz");
    // Exactly 40 characters, so the whole field is written with no closing zero: 16 bytes fall in
    // the first block and 24 in the second, each part under its own key stream.
    ASSERT_TRUE(file.WriteField(2, FieldValue::OfText("0123456789012345678901234567890123456789")));
    file.Close();
    const Bytes plain = PlainImageOf(path, password());
    const std::size_t at = static_cast<std::size_t>(first + (straddling - 1) * 100 + 20);
    EXPECT_EQ(std::string(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(at) + 40),
              "0123456789012345678901234567890123456789");
    ASSERT_TRUE(file.Open(path, password()));
    file.GoTo(straddling + 1);
    EXPECT_EQ(file.ReadField(1).integer, straddling + 1);  // its neighbour is untouched
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, CatalogueFileTest, ::testing::Values("", "205179", "p@ss"));

// ---- Open's refusals --------------------------------------------------------

struct Refusal {
    const char* what;
    const char* makeWith;  // password of the file
    const char* openWith;
    // Changes the plain image before it is enciphered; null means no change. Lambdas without
    // captures convert to this plain function pointer, which lets the cases stand in a constant
    // array.
    void (*edit)(Bytes& plain);
    CatalogueError error;
};

class CatalogueOpenTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(CatalogueOpenTest, RefusesAndLeavesNothingOpen) {
    const Refusal& r = GetParam();
    TempFolder folder;
    Bytes plain = BuildCatalogue(AllKinds(), "");
    if (r.edit) r.edit(plain);
    if (*r.makeWith) EncipherCatalogueImage(plain, r.makeWith);
    const Text path = folder.File("cat.edb");
    ASSERT_TRUE(WriteCatalogueFile(path, plain));
    CatalogueFile file;
    EXPECT_FALSE(file.Open(path, r.openWith)) << r.what;
    EXPECT_EQ(file.LastError(), r.error) << r.what << ": " << DescribeCatalogueError(file.LastError());
    EXPECT_FALSE(file.IsOpen());
    // Record number 0 marks an object with no open file, as records count from 1.
    EXPECT_EQ(file.CurrentRecordNumber(), 0);
    EXPECT_FALSE(file.GoTo(1));
    // Nothing stays open: a second object may open it as it is.
    CatalogueFile again;
    // The fault is still in the file, so this open may fail as well; only AlreadyOpen would mean
    // that the refused object had kept its hold on the file.
    again.Open(path, r.openWith);
    EXPECT_NE(again.LastError(), CatalogueError::AlreadyOpen);
}

// The header edits hit the version at 4, the record count at 16, the record size at 24 and the
// field count at 112. Within a descriptor the name is at 0, the kind at 20, the offset at 24 and
// the width at 28; adding 72 reaches the second one. The field count 0x7FFFFFFF times 72 overflows
// 32 bits, so a wrapped product must not make it look small. Kind 11 has an error of its own,
// apart from unknown kinds such as 0 and 13.
const Refusal refusals[] = {
    {"plain file with a password", "", "205179", nullptr, CatalogueError::WrongPassword},
    {"enciphered file without one", "205179", "", nullptr, CatalogueError::WrongPassword},
    {"enciphered file, another password", "205179", "205178", nullptr, CatalogueError::WrongPassword},
    {"version 0x00010001", "", "", [](Bytes& b) { PutInt32(b, 4, 0x00010001); }, CatalogueError::VersionTooHigh},
    {"enciphered, version too high", "p@ss", "p@ss", [](Bytes& b) { PutInt32(b, 4, 0x7FFFFFFF); },
     CatalogueError::VersionTooHigh},
    {"other magic", "", "", [](Bytes& b) { std::memcpy(b.data(), "WXDB", 4); }, CatalogueError::NotCatalogue},
    {"record size 0", "", "", [](Bytes& b) { PutInt32(b, 24, 0); }, CatalogueError::NotCatalogue},
    {"negative record count", "", "", [](Bytes& b) { PutInt32(b, 16, -1); }, CatalogueError::NotCatalogue},
    {"offset 20 of 0", "", "", [](Bytes& b) { PutInt32(b, 20, 0); }, CatalogueError::NotCatalogue},
    {"no fields", "", "", [](Bytes& b) { PutInt32(b, 112, 0); }, CatalogueError::NotCatalogue},
    {"a field count far beyond the file", "", "", [](Bytes& b) { PutInt32(b, 112, 0x7FFFFFFF); },
     CatalogueError::NotCatalogue},
    {"short header", "", "", [](Bytes& b) { b.resize(100); }, CatalogueError::NotCatalogue},
    {"kind 13", "", "", [](Bytes& b) { PutInt32(b, 116 + 72 + 20, 13); }, CatalogueError::DamagedDescriptor},
    {"kind 0", "", "", [](Bytes& b) { PutInt32(b, 116 + 20, 0); }, CatalogueError::DamagedDescriptor},
    {"negative offset", "", "", [](Bytes& b) { PutInt32(b, 116 + 24, -1); }, CatalogueError::DamagedDescriptor},
    {"text of width 0", "", "", [](Bytes& b) { PutInt32(b, 116 + 28, 0); }, CatalogueError::DamagedDescriptor},
    {"name of 17 bytes", "", "", [](Bytes& b) { std::memset(b.data() + 116, 'n', 17); },
     CatalogueError::DamagedDescriptor},
    {"a byte-set field", "", "", [](Bytes& b) { PutInt32(b, 116 + 72 + 20, 11); }, CatalogueError::CompanionFile},
};
INSTANTIATE_TEST_SUITE_P(Refusals, CatalogueOpenTest, ::testing::ValuesIn(refusals));

TEST(CatalogueOpen, VersionOneOpensAndANameOfSixteenBytesIsWhole) {
    TempFolder folder;
    CatalogueDescription d = AllKinds();
    // Sixteen characters fill the name completely, with no closing zero; the refusal table shows
    // that a seventeenth is an error.
    d.fields[0].name = "sixteen-bytes-16";
    Bytes plain = BuildCatalogue(d, "");
    // The highest version accepted: 0x00010001 is refused in the table above.
    PutInt32(plain, 4, 0x00010000);
    ASSERT_TRUE(WriteCatalogueFile(folder.File("v.edb"), plain));
    CatalogueFile file;
    ASSERT_TRUE(file.Open(folder.File("v.edb"), ""));
    EXPECT_EQ(file.Version(), 0x00010000);
    EXPECT_EQ(file.Fields()[0].name, "sixteen-bytes-16");
}

TEST(CatalogueOpen, ACheckTextInCapitalsMatches) {
    TempFolder folder;
    Bytes plain = BuildCatalogue(AllKinds(), "");
    // Enciphered by hand, because the altered check text must be in place before the cipher runs
    // over it. Apply leaves the four magic bytes as they are, so they are set to their final value
    // first.
    std::memcpy(plain.data(), "WCDB", 4);
    Text check = CatalogueCheckText("205179");
    for (char& c : check) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::memcpy(plain.data() + 28, check.c_str(), 33);
    CatalogueCipher("205179").Apply(0, plain.data(), plain.size());
    ASSERT_TRUE(WriteCatalogueFile(folder.File("caps.edb"), plain));
    CatalogueFile file;
    EXPECT_TRUE(file.Open(folder.File("caps.edb"), "205179"));
    EXPECT_EQ(file.ReadField(1).text, "abc");
}

TEST(CatalogueOpen, RepairsTheRecordCountBeforeJudgingTheDescriptors) {
    TempFolder folder;
    Bytes plain = BuildCatalogue(AllKinds(), "");
    PutInt32(plain, 16, 40);
    PutInt32(plain, 116 + 20, 99);
    const Text path = folder.File("cat.edb");
    ASSERT_TRUE(WriteCatalogueFile(path, plain));
    CatalogueFile file;
    EXPECT_FALSE(file.Open(path, ""));
    EXPECT_EQ(file.LastError(), CatalogueError::DamagedDescriptor);
    // The count is mended on disk from 40 to 2 although Open then fails on the descriptor, so a
    // failed open in the default mode may still have changed the file.
    EXPECT_EQ(GetInt32(ReadWholeFile(path), 16), 2);
}

TEST(CatalogueOpen, OneFileOpensOnceAPerProcess) {
    TempFolder folder;
    const Text path = folder.File(Gbk("英雄.edb"));
    ASSERT_TRUE(WriteCatalogueFile(path, BuildCatalogue(AllKinds(), "")));
    CatalogueFile first;
    CatalogueFile second;
    ASSERT_TRUE(first.Open(path, ""));
    EXPECT_FALSE(second.Open(path, ""));
    EXPECT_EQ(second.LastError(), CatalogueError::AlreadyOpen);
    EXPECT_FALSE(second.Open(folder.File(Gbk("英雄")), ""));  // ".EDB" added; case ignored
    EXPECT_EQ(second.LastError(), CatalogueError::AlreadyOpen);
    EXPECT_TRUE(first.IsOpen());  // the refusal closed nothing of the first
    // The claim on a file lasts until its holder closes it; after that another object can open the
    // same path.
    first.Close();
    EXPECT_TRUE(second.Open(path, ""));
}

TEST(CatalogueOpen, MissingFileAndEmptyPath) {
    TempFolder folder;
    CatalogueFile file;
    EXPECT_FALSE(file.Open(folder.File("none.edb"), ""));
    EXPECT_EQ(file.LastError(), CatalogueError::Missing);
    EXPECT_FALSE(file.Open("", ""));
    EXPECT_EQ(file.LastError(), CatalogueError::EmptyPath);
    // Reads, writes and moves on an object with no open file do nothing and report it through
    // None, false and record number 0.
    EXPECT_EQ(file.ReadField(1).kind, ValueKind::None);
    EXPECT_FALSE(file.WriteField(1, FieldValue::OfInteger(1)));
    file.GoToFirst();
    EXPECT_EQ(file.CurrentRecordNumber(), 0);
}

}  // namespace
