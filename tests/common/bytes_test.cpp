/*
 * Checks the byte classes over the full range of byte values, then where skip_blanks stops in
 * short strings.
 */
#include "common/bytes.h"

#include <gtest/gtest.h>

using namespace nqbench;

TEST(ByteClass, BlanksAreTabLfCrSpaceAndStopsTheOtherLowBytes) {
    for (unsigned b = 0; b < 256; ++b) {
        bool blank = b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20;
        EXPECT_EQ(is_blank(b), blank) << b;
        EXPECT_EQ(is_stop(b), b <= 0x20 && !blank) << b;
    }
}

TEST(ByteClass, HighBytesAreContentNotNegative) {
    const char text[] = "\xff\x80";
    EXPECT_EQ(byte_at(text), 0xFFu);
    EXPECT_FALSE(is_blank(byte_at(text + 1)));
    EXPECT_FALSE(is_stop(byte_at(text + 1)));
}

TEST(SkipBlanks, StopsAtFirstNonBlank) {
    struct {
        const char* text;
        long stop;
    } cases[] = {{"", 0},         {" \t\r\n", 4}, {" \t<a>", 2},
                 {"\x0b <a>", 0}, {"  \x0c", 2},  {"\n\xe4", 1}};
    // 0x0B and 0x0C are low bytes but not blanks, so the skip ends on them: two spaces before 0x0C
    // give 2.
    for (const auto& c : cases) EXPECT_EQ(skip_blanks(c.text) - c.text, c.stop) << c.text;
}
