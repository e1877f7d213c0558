/*
 * Pins the storage of a colour as four bytes: float channels are converted to bytes on the way in
 * and read back as byte / 255, so 0.5 returns as about 0.498. Alpha becomes 127 when the caller
 * gives none, and the single-channel setters leave it alone.
 */
#include "verifier/util/qvvColor.h"

#include <gtest/gtest.h>

namespace test_colour
{

using Verifier::qvvColor;

TEST(Colour, FloatChannelsReadBackThroughTheirBytes)
{
    const qvvColor white(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, white.GetRed());
    EXPECT_FLOAT_EQ(1.0f, white.GetGreen());
    EXPECT_FLOAT_EQ(1.0f, white.GetBlue());
    EXPECT_EQ(127, white.GetAlphaByte());
    EXPECT_FLOAT_EQ(127.0f / 255.0f, white.GetAlpha());

    const qvvColor grey(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(127, grey.GetRedByte());
    EXPECT_EQ(127, grey.GetGreenByte());
    EXPECT_EQ(127, grey.GetBlueByte());
    EXPECT_EQ(127, grey.GetAlphaByte());
    EXPECT_NEAR(0.498f, grey.GetBlue(), 1e-3f);
}

TEST(Colour, FloatToByteTruncatesAndClamps)
{
    // The factor is 255 and the fraction is dropped: 0.5 gives 127.5 and so 127, 0.999 gives 254.7
    // and so 254. The 2e30 rows need the clamp before the integer conversion, because converting a
    // float that does not fit is undefined.
    const struct
    {
        float channel;
        int byte;
    } cases[] = {{0.0f, 0},   {1.0f, 255}, {0.5f, 127},  {0.999f, 254},
                 {1.5f, 255}, {-0.25f, 0}, {2e30f, 255}, {-2e30f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(c.byte, qvvColor::ToByte(c.channel));
    }
}

TEST(Colour, EqualityLooksAtAllFourBytesAndSettersKeepAlpha)
{
    const qvvColor a(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40));
    const qvvColor b(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(41));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != qvvColor(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40)));

    qvvColor c(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(200));
    c.SetRed(1.0f);
    c.SetGreen(0.5f);
    c.SetBlue(0.0f);
    EXPECT_EQ(qvvColor(uint8_t(255), uint8_t(127), uint8_t(0), uint8_t(200)), c);
    EXPECT_EQ(qvvColor(uint8_t(1), uint8_t(2), uint8_t(3)).GetAlphaByte(), 127);
    EXPECT_EQ(qvvColor().GetRedByte(), 0);
}

} // namespace test_colour
