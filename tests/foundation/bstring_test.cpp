// BString: capacities, sharing and copy-on-write, growth, and memory failures.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "foundation/BString.h"
#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"
#include "support/debug_capture.h"

namespace {

std::u16string TextOf(std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  return text;
}

class BStringTest : public ::testing::Test {
 protected:
  // Passing 0 disarms the injected failure, so one that a test armed but never reached cannot
  // strike the next test.
  void TearDown() override { host::testing::FailNthAllocation(0); }
};

struct CapacityCase {
  const char* how;
  std::size_t units;
  bool assigned;  // assigned (else constructed) from a wide string
  std::int32_t capacity;
};

TEST_F(BStringTest, CapacityDependsOnHowTheTextArrived) {
  // A constructed record fits the text and its terminator exactly, so 9 units give 10. An assigned
  // one takes the smallest power of two, at least 8, that holds both: 7 units and the terminator
  // fill 8, while 8 units need 9 and get 16.
  const CapacityCase cases[] = {
      {"constructed, empty", 0, false, 1},   {"constructed, 3 units", 3, false, 4},
      {"constructed, 9 units", 9, false, 10}, {"assigned, empty", 0, true, 8},
      {"assigned, 7 units", 7, true, 8},      {"assigned, 8 units", 8, true, 16},
      {"assigned, 9 units", 9, true, 16},     {"assigned, 16 units", 16, true, 32},
      {"assigned, 100 units", 100, true, 128},
  };
  for (const CapacityCase& c : cases) {
    const std::u16string text = TextOf(c.units);
    BString constructed(text.c_str());
    BString assigned;
    assigned = text.c_str();
    BString& string = c.assigned ? assigned : constructed;
    ASSERT_NE(string.GetData(), nullptr) << c.how;
    EXPECT_EQ(string.GetData()->capacity, c.capacity) << c.how;
    EXPECT_EQ(string.GetLength(), static_cast<int>(c.units)) << c.how;
    EXPECT_EQ(std::u16string(string.GetString()), text) << c.how;
    EXPECT_EQ(string.GetData()->refs, 1) << c.how;
  }
}

// A null pointer leaves a constructed string without a record, whereas assigning null gives an
// empty record of capacity 8. A default string has no record either: GetLength reports 0 without
// making one, and the first GetString makes it, so the order of the checks matters.
TEST_F(BStringTest, NullAndDefaultStrings) {
  DebugOutputCapture capture;
  BString fromNull(static_cast<LPCWSTR>(nullptr));
  EXPECT_EQ(fromNull.GetData(), nullptr);
  EXPECT_TRUE(capture.Contains(u"BString::Failure in (char *) constructor\n"));

  BString assignedNull(u"x");
  assignedNull = static_cast<LPCWSTR>(nullptr);
  ASSERT_NE(assignedNull.GetData(), nullptr);
  EXPECT_EQ(assignedNull.GetData()->capacity, 8);
  EXPECT_EQ(assignedNull.GetLength(), 0);

  BString empty;
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(std::u16string(empty.GetString()), u"");
  ASSERT_NE(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetData()->capacity, 8);
}

// The copy and the assignment raise refs from 1 to 2 and then 3, and leaving the inner scope takes
// both away. GetString does not split a shared record, so both strings give the same pointer.
TEST_F(BStringTest, CopiesShareTheRecordUntilOneLetsGo) {
  BString original(u"shared text");
  {
    BString copy(original);
    EXPECT_EQ(copy.GetString(), original.GetString());
    EXPECT_EQ(original.GetData()->refs, 2);
    BString assigned;
    assigned = copy;
    EXPECT_EQ(original.GetData()->refs, 3);
  }
  EXPECT_EQ(original.GetData()->refs, 1);
  EXPECT_EQ(std::u16string(original.GetString()), u"shared text");

  BString empty;
  BString copyOfEmpty(empty);
  EXPECT_EQ(copyOfEmpty.GetData(), nullptr);
}

TEST_F(BStringTest, AssigningTheSameRecordChangesNothing) {
  BString string(u"same");
  BString other(string);
  const BStringData* record = string.GetData();
  BString& itself = string;
  // The string already holds the record it is given here. With a single owner, letting go before
  // taking hold would free it, so the count must come out unchanged at 2.
  string = itself;
  string = other;
  EXPECT_EQ(string.GetData(), record);
  EXPECT_EQ(record->refs, 2);
}

TEST_F(BStringTest, AssigningATextGivesAFreshRecordAndLeavesCopiesAlone) {
  BString string(u"first");
  BString copy(string);
  string = u"second";
  EXPECT_NE(string.GetData(), copy.GetData());
  EXPECT_EQ(std::u16string(copy.GetString()), u"first");
  EXPECT_EQ(copy.GetData()->refs, 1);
  EXPECT_EQ(std::u16string(string.GetString()), u"second");
}

TEST_F(BStringTest, AssigningAPieceOfItsOwnTextWorks) {
  BString string(u"hello there friend");
  // The source points into the record being replaced, so that record has to last until the text is
  // copied out. Skipping 6 of 18 units leaves 12, which need 13 with the terminator and get 16.
  string = string.GetString() + 6;
  EXPECT_EQ(std::u16string(string.GetString()), u"there friend");
  EXPECT_EQ(string.GetData()->capacity, 16);
}

TEST_F(BStringTest, WritingToASharedRecordMakesAPrivateCopy) {
  BString original(u"hello world!");  // 12 units, capacity 13
  BString writer(original);
  // Room for 20 units means 21 with the terminator, rounded up to 32. As the record is shared,
  // writer gets its own and original drops back to one reference.
  ASSERT_EQ(writer.alloc(20), 0);
  EXPECT_NE(writer.GetData(), original.GetData());
  EXPECT_EQ(writer.GetData()->capacity, 32);
  EXPECT_EQ(writer.GetData()->refs, 1);
  EXPECT_EQ(std::u16string(writer.GetString()), u"hello world!");
  EXPECT_EQ(original.GetData()->refs, 1);
  EXPECT_EQ(original.GetData()->capacity, 13);
  EXPECT_EQ(std::u16string(original.GetString()), u"hello world!");

  // The private copy is sized as an assignment would be.
  BString shortOriginal(u"abc");
  BString shortWriter(shortOriginal);
  shortWriter.MakeUnique();
  EXPECT_EQ(shortWriter.GetData()->capacity, 8);
  EXPECT_EQ(std::u16string(shortWriter.GetString()), u"abc");
}

// A record of capacity 16 holding `length` units.
BString RecordOfSixteen(std::size_t length) {
  BString string;
  // Lengths from 8 to 15 give capacity 16 here. The temporary text lives until the end of this
  // statement.
  string = TextOf(length).c_str();
  EXPECT_EQ(string.GetData()->capacity, 16);
  return string;
}

struct GrowCase {
  std::size_t length;
  unsigned failingAllocation;  // 0: none
  std::int32_t capacity;
};

TEST_F(BStringTest, GrowthResizesAFullBlockInPlaceAndCopiesAShorterOne) {
  // Grow(20) needs 21 units and rounds up to 32. With 15 units and the terminator the block of 16
  // is full, with 10 it is not, and that decides which way is tried first.
  const GrowCase cases[] = {
      {15, 0, 32},
      {15, 1, 21},  // the in-place resize comes first; failing, the tightest size holds 20
      {10, 0, 32},
      {10, 1, 32},  // the fresh block comes first; failing, the block is resized in place
  };
  for (const GrowCase& c : cases) {
    BString string = RecordOfSixteen(c.length);
    BStringData* record = const_cast<BStringData*>(string.GetData());
    // Armed only now, so that the count starts at Grow's own allocations and not at those that
    // built the string.
    host::testing::FailNthAllocation(c.failingAllocation);
    ASSERT_EQ(record->Grow(20), 0) << c.length << " units, failing " << c.failingAllocation;
    host::testing::FailNthAllocation(0);
    EXPECT_EQ(record->capacity, c.capacity) << c.length << " units, failing " << c.failingAllocation;
    EXPECT_EQ(std::u16string(record->text), TextOf(c.length));
  }
}

TEST_F(BStringTest, GrowthRefusesDamagedRecordsAndEmptyRequests) {
  BString string(u"abc");
  BStringData* record = const_cast<BStringData*>(string.GetData());
  EXPECT_EQ(record->Grow(0), -1);
  EXPECT_EQ(record->Grow(-4), -1);
  EXPECT_EQ(record->Grow(2), 0);  // fits already
  EXPECT_EQ(record->capacity, 4);
  const std::int32_t length = record->length;
  record->length = 9;  // beyond the capacity
  EXPECT_EQ(record->Grow(20), -1);
  // The true length goes back before the string is destroyed.
  record->length = length;
}

TEST_F(BStringTest, EveryRecordAndTextBlockIsGivenBack) {
  const std::uint32_t before = UsedSize.load();
  {
    BString a(u"some text to share");
    BString b(a);
    BString c;
    c = b;
    // Three strings share the first record until here. This call splits c off, the next line
    // splits b off, and a = c then drops the last reference, so that record is freed before the
    // scope ends.
    c.alloc(40);
    b = u"a text of its own, longer than sixteen units";
    a = c;
    BString d;
    d.GetString();
    d = d.GetString();
  }
  EXPECT_EQ(UsedSize.load(), before);
}

TEST_F(BStringTest, NoMemoryForARecordOrTextRaisesOutOfMemory) {
  const std::uint32_t before = UsedSize.load();
  for (unsigned failing : {1u, 2u}) {  // the record, then the text block
    // When the second allocation fails the record already exists. It must be given back before the
    // exception leaves the constructor, since no destructor runs for a string that was never
    // completed.
    host::testing::FailNthAllocation(failing);
    EXPECT_THROW(BString string(u"abc"), std::bad_alloc) << "failing allocation " << failing;
  }
  {
    BString assigned(u"previous text");
    host::testing::FailNthAllocation(1);
    EXPECT_THROW(assigned = u"abc", std::bad_alloc);
  }
  EXPECT_EQ(UsedSize.load(), before) << "nothing is lost on the way out";
}

TEST_F(BStringTest, ARecordWhoseTextCouldNotBeHadReadsAsEmpty) {
  BString string;
  // The first GetString on a default string allocates the record and then its text. When the text
  // fails, the record stays with the string, and later calls must cope with its null text.
  host::testing::FailNthAllocation(2);
  EXPECT_THROW(string.GetString(), std::bad_alloc);
  ASSERT_NE(string.GetData(), nullptr);
  EXPECT_EQ(string.GetData()->capacity, 0);
  EXPECT_EQ(string.GetData()->text, nullptr);
  EXPECT_EQ(std::u16string(string.GetString()), u"");
  EXPECT_EQ(string.GetLength(), 0);
}

TEST_F(BStringTest, GrowthPastTheLargestPowerOfTwoStillHoldsTheTerminator) {
  BString string(u"abc");
  BStringData* record = const_cast<BStringData*>(string.GetData());
  // With the terminator 0x40000001 units are needed. Rounding up would give 0x80000000, past the
  // largest signed 32-bit value, so the capacity is the exact need instead. At two bytes a unit
  // that is just over 2 GiB, hence the skip.
  const std::int32_t n = 0x40000000;  // the next power of two does not fit 32 bits
  if (record->Grow(n) != 0) GTEST_SKIP() << "no 2 GiB block to be had here";
  EXPECT_EQ(record->capacity, n + 1);
  EXPECT_EQ(std::u16string(record->text), u"abc");
}

}  // namespace
