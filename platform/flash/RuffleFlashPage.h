#pragma once

#include "platform/flash/IFlashPage.h"

#include <QByteArray>
#include <QJsonArray>

#include <memory>

namespace arvella::platform {

class IWebView;
class LocalMovieServer;

// The player page in a web view of the platform (createWebView: Qt WebEngine): our page, the
// package's script and WebAssembly module and the movie all come from a LocalMovieServer of the
// page's own, which lives as long as the page. The page keeps its state in a JSON object that
// every look at state() or movieInfo() asks for anew (the answer arrives while the caller pumps);
// calls into the page pass their arguments JSON-encoded. The view needs Qt WebEngine: where it
// cannot start, the page fails at once with the reason.
class RuffleFlashPage final : public IFlashPage
{
public:
    RuffleFlashPage();
    ~RuffleFlashPage() override;

    void open(QWidget* parent, const QString& packageFolder) override;
    void load(const QString& moviePath) override;
    void resume() override;
    void suspend() override;

    State state() const override;
    QString errorText() const override { return m_status->error; }
    bool movieInfo(FlashMovieInfo& info) const override;

    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;
    void setVisible(bool visible) override;
    bool isVisible() const override;

    // The page's HTML, served as "player.html".
    static QByteArray pageHtml();

private:
    // What the page said last, shared with the callbacks of its queries (which the view drops
    // once it is closed).
    struct Status
    {
        State state = State::Opening;
        QString error;
        bool hasInfo = false;
        FlashMovieInfo info;
        // The number of the load the state belongs to; reports of earlier loads are stale.
        int load = 0;
        bool queryPending = false;
    };

    void fail(const QString& error) const;
    // Asks the page for its status unless a question is on its way.
    void query() const;
    void call(const QString& function, const QJsonArray& arguments = {});

    std::shared_ptr<Status> m_status = std::make_shared<Status>();
    std::unique_ptr<LocalMovieServer> m_server;
    std::unique_ptr<IWebView> m_view;
};

} // namespace arvella::platform
