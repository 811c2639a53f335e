#pragma once

namespace arvella::platform {

// The property (a bool) of a child window of the run window whose picture another process keeps up
// to date, as a web view's is: the refresh of the children after each present raises such a window
// but does not repaint it, since a repaint forced after every present keeps the view's own updates
// from reaching the screen.
inline constexpr char PaintsItselfProperty[] = "arvellaPaintsItself";

} // namespace arvella::platform
