// Where a window of the main form's size (284 by 147) stands that asks for the designed place
// (388, 336), or, framed, for where the window manager put it: on screens of several sizes, with
// panels, several screens, scales from 100% to 300% and frames from none to an unusual one.
// Screens are given as Qt gives them, in logical pixels: 1280x720 at 150% is 853x480.
#include "controls/designedplace.h"

#include <gtest/gtest.h>

#include <QMargins>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Screen = DesignedPlace::Screen;

const QSize client(284, 147);
const QPoint designed(388, 336);

Screen Whole(QRect geometry, qreal ratio = 1)
{
    return {geometry, geometry, ratio};
}

struct Row {
    const char* name;
    const char* catches;
    std::vector<Screen> screens;
    QMargins frame; // what a window manager adds around the client area
    QPoint wanted;
    QPoint expected;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name << ": " << row.catches;
}

// A plain title bar and one-pixel borders, as openbox draws them.
const QMargins titleBar(1, 24, 1, 1);
// Thick borders and a tall title, as some themes draw them.
const QMargins unusual(8, 40, 8, 8);

const std::vector<Row> rows = {
    {"FitsAt100", "moving a window that fits", {Whole({0, 0, 1024, 768})}, {}, designed, designed},
    {"SmallScreenAt100",
     "an edge off by one: a column or row beyond it, or a gap before it",
     {Whole({0, 0, 640, 480})},
     {},
     designed,
     {356, 333}},
    {"LeftPanel",
     "the far edge reckoned from the area's width alone, without where the area starts",
     {{{0, 0, 640, 480}, {64, 0, 576, 480}, 1}},
     {},
     designed,
     {356, 333}},
    {"TopPanel",
     "the same for the height",
     {{{0, 0, 640, 480}, {0, 32, 640, 448}, 1}},
     {},
     designed,
     {356, 333}},
    {"WiderThanTheAreaAt300",
     "a window wider than the area pushed under the panel or off the screen (a clamp whose "
     "bounds cross)",
     {{{0, 0, 267, 200}, {24, 0, 243, 200}, 3}},
     {},
     designed,
     {24, 53}},
    {"At125",
     "the window's height in device pixels (183.75) taken as less than the 184 it covers",
     {Whole({0, 0, 640, 480}, 1.25)},
     {},
     designed,
     {356, 332}},
    {"At150",
     "the edge reckoned in logical pixels: at 333 the last device row is past the screen",
     {Whole({0, 0, 853, 480}, 1.5)},
     {},
     designed,
     {388, 332}},
    {"At150RoundedWidth",
     "the screen's far edge (533 logical, 799.5) not rounded back to its 800 device pixels",
     {Whole({0, 0, 533, 400}, 1.5)},
     {},
     designed,
     {249, 252}},
    {"At200",
     "the edge in device pixels not brought back to logical ones",
     {Whole({0, 0, 683, 384}, 2)},
     {},
     designed,
     {388, 237}},
    {"At300",
     "a gap before the edge: at a whole ratio the rounding costs no pixel",
     {Whole({0, 0, 640, 360}, 3)},
     {},
     designed,
     {356, 213}},
    {"At133",
     "a ratio with no exact binary form (4/3): a width of 378.67 takes 379 pixels",
     {Whole({0, 0, 600, 450}, 4.0 / 3)},
     {},
     designed,
     {315, 303}},
    // The second look: where the window manager put the frame, and the frame's size.
    {"TitleBarFits",
     "the second look moving a framed window that fits",
     {Whole({0, 0, 1024, 768})},
     titleBar,
     {387, 312},
     {387, 312}},
    {"TitleBarPastTheEdges",
     "a place past the edges left there, or the frame's sides mixed up (2 wider, 25 taller)",
     {Whole({0, 0, 640, 480})},
     titleBar,
     {500, 400},
     {354, 308}},
    {"UnusualFrameAt200",
     "a thick frame at 200% not wholly within the area",
     {Whole({0, 0, 683, 384}, 2)},
     unusual,
     {400, 296},
     {383, 189}},
    {"OnTheScreenItFallsOn",
     "the primary screen's area used for a place on another screen",
     {Whole({640, 0, 1920, 1080}), Whole({0, 0, 640, 480})},
     {},
     designed,
     {356, 333}},
    {"OnNoScreen",
     "a place on no screen left there, rather than brought onto the primary",
     {Whole({1000, 0, 1920, 1080}), Whole({2920, 0, 1920, 1080})},
     {},
     designed,
     {1000, 336}},
    {"SecondScreenAt150",
     "the primary screen's ratio used on another: 1292 is 1 less than its whole ratio gives",
     {Whole({0, 0, 1920, 1080}), Whole({1920, 0, 2560, 1440}, 1.5)},
     {},
     {4300, 1350},
     {4196, 1292}},
    {"NoScreen",
     "a missing screen read (every one unplugged): the place asked for stays",
     {},
     {},
     designed,
     designed},
};

class OnScreen : public testing::TestWithParam<Row> {};

TEST_P(OnScreen, KeepsItInTheArea)
{
    const Row& row = GetParam();
    const QSize outer = client.grownBy(row.frame);
    const QPoint place = DesignedPlace::OnScreen(row.wanted, outer, row.screens);
    EXPECT_EQ(place.x(), row.expected.x()) << row.catches;
    EXPECT_EQ(place.y(), row.expected.y()) << row.catches;
}

INSTANTIATE_TEST_SUITE_P(Place, OnScreen, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
