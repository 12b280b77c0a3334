/*
 * Checks how numbers become text and how text becomes numbers again. Writing puts a blank where a
 * minus sign would stand, and reading skips blanks, so written text reads back. Values read are
 * then narrowed to a 16-bit integer or a label position, where huge ones saturate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "number/number_text.h"
#include "ui/window_model.h"

using number::NumberText;
using number::NumberValue;
using number::RoundToInt16;
using number::ToSingle;

TEST(NumberText, WritesIntegersWithSignOrBlank) {
    // -32768 has no positive counterpart in int16_t, so negating it in that type before writing
    // its digits would fail.
    const std::pair<int16_t, const char*> cases[] = {
        {0, " 0"}, {7, " 7"}, {9, " 9"}, {-1, "-1"}, {-15, "-15"}, {1200, " 1200"},
        {32767, " 32767"}, {-32768, "-32768"}};
    for (auto [value, text] : cases) EXPECT_EQ(NumberText(value), text) << value;
}

TEST(NumberText, WritesWholeFloatsLikeIntegers) {
    EXPECT_EQ(NumberText(2640.0f), " 2640");
    EXPECT_EQ(NumberText(1200.0f), " 1200");
    EXPECT_EQ(NumberText(-15.0f), "-15");
    EXPECT_EQ(NumberText(0.0f), " 0");
    // Below 2^24, so a float still holds it exactly.
    EXPECT_EQ(NumberText(9999999.0f), " 9999999");
}

TEST(NumberText, WritesFractionsWithPoint) {
    EXPECT_EQ(NumberText(1234.5f), " 1234.5");
    EXPECT_EQ(NumberText(-0.25f), "-0.25");
}

TEST(NumberValue, SkipsBlanksReadsASignedDecimalAndStopsAtTheFirstOtherCharacter) {
    // Blanks are skipped even between digits, so "1 2" gives 12, while the q in "1200q 1 400" ends
    // the number at 1200.
    const std::pair<const char*, double> cases[] = {
        {" 1200", 1200},   {"1200 MoveLeftShipB", 1200}, {"1 2", 12}, {"12a3", 12},
        {"a", 0},          {"-", 0},                     {"7", 7},    {"", 0},
        {" ", 0},          {" 1 200 ", 1200},            {"1200q 1 400", 1200},
        {"-15", -15},      {"+4", 4},                    {"1.5.2", 1.5}, {"\t3\n4", 34},
        {"--3", 0},        {".5", 0.5},                  {"5.", 5},   {"- 3", -3}};
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(NumberValue(text), value) << '"' << text << '"';
}

TEST(NumberValue, SingleCharactersGiveTheirDigit) {
    // Codes above 127 become negative where char is signed, and must still read as 0.
    for (int c = 1; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        const double expected = (c >= '0' && c <= '9') ? c - '0' : 0;
        EXPECT_EQ(NumberValue(one), expected) << c;
    }
}

TEST(NumberValue, BeyondTheRangeOfADoubleReadsAsInfinityOrZeroAndReadersSaturate) {
    const double huge = NumberValue(std::string(400, '9'));
    EXPECT_TRUE(std::isinf(huge) && huge > 0);
    EXPECT_TRUE(std::isinf(NumberValue("-" + std::string(400, '9'))));
    // 1e-401 lies below the smallest double, so it becomes zero.
    EXPECT_EQ(NumberValue("0." + std::string(400, '0') + "1"), 0.0);
    // What the readers make of it stays a number they can use.
    EXPECT_EQ(RoundToInt16(huge), 32767);
    ui::Label l;
    l.setLeft(ToSingle(huge));
    EXPECT_EQ(l.left(), 1e9f);
}

TEST(RoundToInt16, RoundsHalfToEvenAndSaturates) {
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2. NaN fails every range comparison, so
    // clamping alone would not yield its 0.
    const std::pair<double, int16_t> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {3.4, 3}, {40000, 32767},
        {-40000, -32768}, {HUGE_VAL, 32767}, {-HUGE_VAL, -32768}, {NAN, 0}};
    for (auto [value, expected] : cases) EXPECT_EQ(RoundToInt16(value), expected) << value;
}
