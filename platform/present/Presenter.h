#pragma once

#include "platform/present/IPresenter.h"

#include <functional>
#include <memory>

namespace arvella::platform {

// A presenter for a new renderer, on the process's clock(): a SimPresenter when
// selectedBackend() is Sim, else a GlPresenter. The renderer owns it. A GlPresenter that cannot
// start reports that through start(); nothing here falls back to the simulated display.
//
// The simulated display starts at the refresh rate named by the environment variable
// ARVELLA_SIM_REFRESH_RATE (Hz, "59.94" or "0"; 60 when unset). A value that is not a number is
// reported once on stderr and 60 is used.
std::unique_ptr<IPresenter> createPresenter();

// The refresh rate a new simulated display starts with (see createPresenter).
double simulatedRefreshRate();

// Makes createPresenter call factory until called again; an empty factory restores the process's
// own choice.
using PresenterFactory = std::function<std::unique_ptr<IPresenter>()>;
void setPresenterFactoryForTesting(PresenterFactory factory);

} // namespace arvella::platform
