#pragma once

#include <sys/types.h>

#include <string>

namespace qm::test {

// A seeded run of window changes on a display while one X11 capture stream runs, every frame it
// delivers inspected for a pixel of a window the filter hides. Sample clients stand for the other
// processes: shown ones, hidden ones, one whose window is excepted by number (and whose number a
// hidden stranger takes when it quits), one with a withheld window; this process makes windows of
// its own too. Changes: moves, restacks, map and unmap, new and destroyed windows, menus and
// tooltips, windows embedded or reparented into shown ones, clients quitting and new ones coming,
// filter updates between equivalent filters, and, with a window manager, moments when it stops.
struct ChurnOptions {
    std::string display;
    pid_t windowManager = -1;  // stopped now and then when given
    unsigned seed = 1;
    int changes = 300;
};

struct ChurnResult {
    std::string error;  // empty when the run went through
    int changes = 0;
    long framesChecked = 0;
    long leakFrames = 0;
    long framesShowingShownWindows = 0;
    double seconds = 0;        // of the changes
    double framesPerSecond = 0;  // the stream's, while the changes went on
    std::string firstLeak;     // which colour, where, in which frame
};

ChurnResult runChurn(const ChurnOptions& options);

}  // namespace qm::test
