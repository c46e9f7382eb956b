/*
 * Pins down what callers see of EngineError: the code and message of the values its static
 * factories build, when two of them are equal, and how one travels as a standard exception. The
 * first two tests walk tables of cases; the third throws an error and reads its payload back
 * through the base class. Messages are compared word for word, so a change of wording in the
 * engine must be made here too.
 */
#include "engine/backup/records/engine_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vessik;

TEST(EngineError, CodesAndSentences) {
  struct Case {
    EngineError error;
    const char* code;
    const char* message;
  };
  // The three numbers of notEnoughSpace are the copy, the bytes needed and the bytes free. Amounts
  // print as plain digits, and a negative free amount is shown as it is, not raised to 0.
  const std::vector<Case> cases = {
      {EngineError::sourceMissing("/media/me/CARD"), "sourceMissing",
       "The card or phone is not readable at /media/me/CARD."},
      {EngineError::sourceMissing("Ana's phone"), "sourceMissing",
       "The card or phone is not readable at Ana's phone."},
      {EngineError::destinationOnCard(2), "destinationOnCard", "Copy 2 is on the card itself."},
      {EngineError::notWritable(1), "notWritable", "Copy 1 is not writable."},
      {EngineError::notEnoughSpace(2, 5000000, 1200), "notEnoughSpace",
       "Copy 2 needs 5000000 bytes and has 1200 free."},
      {EngineError::notEnoughSpace(1, 1048576, 0), "notEnoughSpace",
       "Copy 1 needs 1048576 bytes and has 0 free."},
      {EngineError::notEnoughSpace(1, 9000000000000, -5), "notEnoughSpace",
       "Copy 1 needs 9000000000000 bytes and has -5 free."},
      {EngineError::internalDiskFloor(1, 2000, 100), "internalDiskFloor",
       "Copy 1 would leave this computer too full: needs 2000 bytes, 100 free."},
      {EngineError::noDestinations(), "noDestinations", "Pick at least one copy."},
      {EngineError::stopped(), "stopped", "Stopped."},
      {EngineError::simulatedCrash(), "simulatedCrash", "Simulated crash."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.message(), c.message);
    // what() returns a C string, so the text is compared with EXPECT_STREQ; EXPECT_EQ would
    // compare two addresses.
    EXPECT_STREQ(c.error.what(), c.message);
  }
}

TEST(EngineError, EqualWhenSameCaseAndPayload) {
  struct Case {
    EngineError a;
    EngineError b;
    bool equal;
  };
  // Both parts must count: notEnoughSpace(1, 10, 5) and internalDiskFloor(1, 10, 5) carry the same
  // numbers yet differ, and changing only the last number to 6 also breaks equality.
  const std::vector<Case> cases = {
      {EngineError::stopped(), EngineError::stopped(), true},
      {EngineError::stopped(), EngineError::simulatedCrash(), false},
      {EngineError::notWritable(1), EngineError::notWritable(1), true},
      {EngineError::notWritable(1), EngineError::notWritable(2), false},
      {EngineError::notWritable(1), EngineError::destinationOnCard(1), false},
      {EngineError::notEnoughSpace(1, 10, 5), EngineError::notEnoughSpace(1, 10, 5), true},
      {EngineError::notEnoughSpace(1, 10, 5), EngineError::notEnoughSpace(1, 10, 6), false},
      {EngineError::notEnoughSpace(1, 10, 5), EngineError::internalDiskFloor(1, 10, 5), false},
      {EngineError::sourceMissing("a"), EngineError::sourceMissing("a"), true},
      {EngineError::sourceMissing("a"), EngineError::sourceMissing("b"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.message() << " vs " << c.b.message();
  }
}

TEST(EngineError, IsThrownAndCaughtAsAnException) {
  try {
    throw EngineError::notEnoughSpace(3, 7, 1);
  } catch (const std::exception& e) {
    // Catching by reference keeps the thrown object whole, so the cast can find the derived type.
    // The assertion ends the test before a null pointer could be read.
    const auto* engine = dynamic_cast<const EngineError*>(&e);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->kind(), EngineError::Case::notEnoughSpace);
    EXPECT_EQ(engine->copy(), 3);
    EXPECT_EQ(engine->needed(), 7);
    EXPECT_EQ(engine->free(), 1);
  }
}
