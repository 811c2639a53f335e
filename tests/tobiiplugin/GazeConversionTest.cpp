/*
 * Turns SDK gaze items into arvella::GazeSample records through gazeSampleOf and compares the
 * results. itemOf supplies an item whose 2-D points are fractions of the display; the call adds a
 * display rectangle and a marker and says by its return value whether the sample is kept. The
 * tests cover the choice of the focus point by the validity pair, odd coordinates, and the fields
 * that are carried over unchanged.
 */
#include "tobiiplugin/GazeConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tobiiplugin::gazeSampleOf;

namespace {

// Fills only the 2-D points and the validity codes; the test of the copied fields sets the rest
// itself.
tobiisdk::GazeDataItem itemOf(double lx, double ly, double rx, double ry, quint32 lv, quint32 rv)
{
    tobiisdk::GazeDataItem item;
    item.leftGazePoint2d = {lx, ly};
    item.rightGazePoint2d = {rx, ry};
    item.leftValidity = lv;
    item.rightValidity = rv;
    return item;
}

TEST(GazeConversionTest, PixelsAndFocusByTheValidityPair)
{
    const QRect display(0, 0, 1920, 1080);
    // The pairs 0,0 and 2,2 average both eyes: (480 + 1440) / 2 = 960. With 0,4 or 1,3 the focus
    // is the left eye's 480, with the mirrored pairs the right eye's 1440. Equal codes alone are
    // not enough, since 1,1 and 4,4 are refused.
    const struct
    {
        quint32 left;
        quint32 right;
        bool kept;
        double focusX;
        double focusY;
    } cases[] = {
        {0, 0, true, 960, 540},  {2, 2, true, 960, 540},  {0, 4, true, 480, 540}, {1, 3, true, 480, 540},
        {3, 1, true, 1440, 540}, {4, 0, true, 1440, 540}, {0, 1, false, 0, 0},    {1, 1, false, 0, 0},
        {4, 4, false, 0, 0},     {1, 0, false, 0, 0},     {2, 0, false, 0, 0},    {0, 2, false, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.left << "," << row.right);
        arvella::GazeSample sample;
        const bool kept = gazeSampleOf(itemOf(0.25, 0.5, 0.75, 0.5, row.left, row.right), display, 0, sample);
        EXPECT_EQ(kept, row.kept);
        // The zero focus values in refused rows are fillers and are not compared.
        if (!kept)
            continue;
        // 0.25 * 1920 = 480. Both eyes' pixels are filled in even when the focus follows one eye.
        EXPECT_EQ(sample.leftPixelX, 480);
        EXPECT_EQ(sample.leftPixelY, 540);
        EXPECT_EQ(sample.rightPixelX, 1440);
        EXPECT_EQ(sample.rightPixelY, 540);
        EXPECT_EQ(sample.focusPixelX, row.focusX);
        EXPECT_EQ(sample.focusPixelY, row.focusY);
        EXPECT_EQ(sample.leftValidity, row.left);
        EXPECT_EQ(sample.rightValidity, row.right);
    }
}

TEST(GazeConversionTest, NegativeAndMissingValuesStayAndNoOffsetIsAdded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    arvella::GazeSample sample;
    // A display that does not start at the origin: pixels still count from its corner.
    ASSERT_TRUE(gazeSampleOf(itemOf(-1, nan, 0.5, 1.0, 0, 0), QRect(100, 50, 800, 600), 17, sample));
    // A plain scaling would give -1 * 800 = -800, so negative input has to bypass it.
    EXPECT_EQ(sample.leftPixelX, -1);
    EXPECT_TRUE(std::isnan(sample.leftPixelY));
    EXPECT_EQ(sample.rightPixelX, 400);
    EXPECT_EQ(sample.rightPixelY, 600);
    EXPECT_EQ(sample.focusPixelX, (-1 + 400) / 2.0); // the -1 enters the mean as it is
    EXPECT_EQ(sample.marker, 17);
}

TEST(GazeConversionTest, EveryOtherFieldIsCopied)
{
    tobiisdk::GazeDataItem item = itemOf(0, 0, 0, 0, 0, 0);
    item.timestamp = 123456789012LL;
    item.leftEyePosition = {1, 2, 3};
    item.rightEyePosition = {4, 5, 6};
    item.leftGazePoint3d = {7, 8, 9};
    item.rightGazePoint3d = {10, 11, 12};
    item.leftPupilDiameter = 2.5f;
    item.rightPupilDiameter = 3.5f;
    arvella::GazeSample sample;
    ASSERT_TRUE(gazeSampleOf(item, QRect(0, 0, 10, 10), 0, sample));
    EXPECT_EQ(sample.size, 200u);
    EXPECT_EQ(sample.timestamp, 123456789012LL);
    // Twelve different values in the same order as the list below, so two swapped fields would
    // show.
    const double expected[] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    const double copied[] = {sample.leftGazeX,  sample.leftGazeY,  sample.leftGazeZ, sample.rightGazeX,
                             sample.rightGazeY, sample.rightGazeZ, sample.leftEyeX,  sample.leftEyeY,
                             sample.leftEyeZ,   sample.rightEyeX,  sample.rightEyeY, sample.rightEyeZ};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(copied[i], expected[i]) << i;
    // The item has one diameter per eye, which serves as both width and height.
    EXPECT_EQ(sample.leftPupilWidth, 2.5f);
    EXPECT_EQ(sample.leftPupilHeight, 2.5f);
    EXPECT_EQ(sample.rightPupilWidth, 3.5f);
    EXPECT_EQ(sample.rightPupilHeight, 3.5f);
}

} // namespace
