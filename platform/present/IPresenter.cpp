/*
 * Gives presenters a default way to repeat a frame: present() with a null dirty rectangle.
 */
#include "platform/present/IPresenter.h"

#include <QImage>

namespace arvella::platform {

IPresenter::~IPresenter() = default;

PresentStatus IPresenter::presentAgain(const QImage& frame, bool waitForVBlank)
{
    return present(frame, QRect(), waitForVBlank);
}

} // namespace arvella::platform
