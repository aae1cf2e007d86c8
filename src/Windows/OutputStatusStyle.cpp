/*
 * Maps a stream status to a symbol name and a tint through two parallel two-step switches. The
 * kind decides first; a blank status falls out of that switch and is decided by its reason
 * instead. A new reason needs a case in both functions, or it gets the fallback at their end.
 */
#include "Windows/OutputStatusStyle.h"

#include "Windows/OutputPalette.h"

namespace qm {

std::string_view statusSymbolName(const StreamStatus& status) {
    switch (status.kind()) {
        case StreamStatus::Case::idle: return "eye.slash";
        case StreamStatus::Case::starting: return "hourglass";
        case StreamStatus::Case::running: return "display";
        case StreamStatus::Case::failed: return "exclamationmark.triangle.fill";
        case StreamStatus::Case::blank: break;
    }
    // blankReason() is dereferenced unchecked, so it must hold a value whenever the kind is blank;
    // a kind added without a case above would land here too.
    switch (*status.blankReason()) {
        case OutputBlankReason::permissionMissing: return "lock.shield.fill";
        case OutputBlankReason::noDisplaySelected: return "display.slash";
        case OutputBlankReason::nothingSelected: return "eye.slash";
        case OutputBlankReason::panicHidden: return "eye.slash";
        case OutputBlankReason::contentUnavailable: return "rectangle.badge.exclamationmark";
    }
    return "eye.slash";
}

QColor statusTint(const StreamStatus& status, bool canvasIsWhite) {
    using P = OutputPalette;
    switch (status.kind()) {
        case StreamStatus::Case::idle: return P::color(P::Name::secondary);
        case StreamStatus::Case::starting: return P::color(P::Name::blue);
        case StreamStatus::Case::running: return P::color(P::Name::green);
        case StreamStatus::Case::failed: return P::color(P::Name::red);
        case StreamStatus::Case::blank: break;
    }
    switch (*status.blankReason()) {
        case OutputBlankReason::permissionMissing: return P::color(P::Name::yellow);
        case OutputBlankReason::noDisplaySelected: return P::color(P::Name::orange);
        case OutputBlankReason::nothingSelected: return P::color(P::Name::orange);
        // This tint has to contrast with the canvas: 70% black on a white canvas, 70% white on
        // another.
        case OutputBlankReason::panicHidden: return canvasIsWhite ? P::black(0.7) : P::white(0.7);
        case OutputBlankReason::contentUnavailable: return P::color(P::Name::orange);
    }
    return P::color(P::Name::secondary);
}

}  // namespace qm
