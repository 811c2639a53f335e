/*
 * Plays video files through a player chosen by the kind of file, keeping up to one player per kind
 * for reuse by later items. loadItem turns the items into file paths, prepare opens the current
 * path in a player and places it, draw shows the player, start begins playback and takes over the
 * player's rectangle, erase stops and hides it, and release closes it. m_current borrows one of
 * the three owned players between opening and release. m_shown records that the player is visible,
 * so that draw and start do not show it twice.
 */
#include "engine/stimuli/Video.h"

#include "engine/display/GraphicsBase.h"
#include "engine/display/IVideoControl.h"
#include "engine/files/Path.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Item.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String UnableToOpen{"Unable to open file '%1'."};
const QLatin1String ItemNotDefined{"Item %1 is not defined."};
const QLatin1String FileNotFound{"File not found. Please verify that the file path '%1' is correct."};
const QLatin1String UnableToLoadMedia{
    "Unable to the load media file '%1'. Verify the file is of a supported video format."};

} // namespace

Video::Video(const QString& name) : VisualStimulus(name, QString(), element::video)
{
    // Called from a constructor, so this runs Video's own version even when the object is of a
    // derived class.
    registerProperties();
}

Video::~Video()
{
    // Done in the destructor body, while the players still exist, so that a prepared video is
    // stopped and closed before its player is destroyed.
    release();
}

IVideoControl* Video::player(VideoPlayerKind kind) const
{
    // Returns the kept player without making one: null until createPlayer has filled that slot. A
    // kind not named here gets the media player.
    switch (kind) {
    case VideoPlayerKind::Flash:
        return m_flashPlayer.get();
    case VideoPlayerKind::AnimatedGif:
        return m_gifPlayer.get();
    case VideoPlayerKind::Media:
        break;
    }
    return m_mediaPlayer.get();
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Video::registerProperties()
{
    VisualStimulus::registerProperties();
    addProperty(prop::loop, false, -1, -1);
}

bool Video::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() != prop::loop)
        return VisualStimulus::getProperty(property, value);
    value.setBool(m_loop);
    return true;
}

bool Video::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() != prop::loop)
        return VisualStimulus::setProperty(property, value);
    // m_loop is handed to the player only when openItem loads the file, so a change made after
    // that applies from the next load.
    m_loop = value.isTrue();
    return true;
}

// ---- Element -----------------------------------------------------------------------------------

bool Video::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::loop && command.code != attr::playthrough)
        return VisualStimulus::setAttribute(command);
    try {
        setCurrentAttribute(attributeKeyword(command.code));
        // Parsed into a local, so a value that is not a boolean leaves the earlier setting in
        // place.
        bool flag = false;
        if (parseBoolean(command.value, flag) < 0)
            return false;
        if (command.code == attr::loop)
            m_loop = flag;
        else
            setPlaythrough(flag);
        return true;
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

void Video::validate()
{
    VisualStimulus::validate();
    setCurrentAttribute(QStringLiteral("items"));
    // A list reloaded while the experiment runs names its files only when they are shown.
    if (!itemList() || itemList()->isDynamic())
        return;
    for (int index = 0; index < itemCount(); ++index) {
        // loadItem adds nothing for an item whose path it cannot get, so there can be fewer paths
        // than items. Checking the size first keeps the index below within the list.
        if (index >= itemPaths().size()) {
            formatSettingError(QString(UnableToOpen), QStringLiteral("unknown"));
            continue;
        }
        const QString& path = itemPaths()[index];
        if (!path.isEmpty() && !Path::exists(path))
            formatSettingError(QString(UnableToOpen), path);
    }
}

// ---- Stimulus ----------------------------------------------------------------------------------

void Video::loadItem()
{
    // Starts the list afresh, so loading again does not append the paths a second time.
    itemPaths().clear();
    Script* script = Script::current();
    GraphicsBase* display = GraphicsBase::current();
    for (int index = 0; index < itemCount(); ++index) {
        QString path;
        if (!itemPath(index, path))
            continue;
        if (videoPlayerKindFor(path) == VideoPlayerKind::AnimatedGif) {
            // Decoded now, so that showing it costs no decoding; a failure shows at prepare.
            if (display)
                display->loadAnimation(path);
        } else {
            const PathKind kind = Path::kind(path);
            // Every kind except Local and None counts as remote. Without a script no path counts
            // as known, so a remote file is then read each time.
            const bool remote = kind != PathKind::Local && kind != PathKind::None;
            const bool known = script && script->referencedPaths().contains(path);
            if (remote && known) {
                // Downloaded for an item before: its local copy.
                QString local;
                Path::temporaryFileFor(path, local);
                path = local;
            } else if (remote) {
                // The path is recorded as the script wrote it, before the local copy replaces it,
                // because the lookup above compares that form. With two items naming the same
                // remote file, the first reads it here and the second takes the branch above. If
                // reading fails, the remote path itself stays in the list.
                if (script)
                    script->addReferencedPath(path);
                QString local;
                if (Path::readFile(path, local))
                    path = local;
            } else if (script && !known) {
                script->addReferencedPath(path);
            }
        }
        itemPaths().append(path);
    }
}

// Makes m_current the player for the path's kind, created at first need and kept in its slot
// afterwards. The result is null when there is no run, or when the factory supplies no player.
IVideoControl* Video::createPlayer(const QString& path)
{
    const RunContext* context = RunContext::current();
    VideoPlayerFactory* factory = context ? context->videoPlayers() : nullptr;
    if (factory != m_factory) {
        // Players of another run belong to its display and window.
        m_flashPlayer.reset();
        m_mediaPlayer.reset();
        m_gifPlayer.reset();
        m_factory = factory;
    }
    m_currentKind = videoPlayerKindFor(path);
    // A reference to the member itself, so that a player made below is stored in the slot of its
    // kind.
    std::unique_ptr<IVideoControl>& slot = m_currentKind == VideoPlayerKind::Flash         ? m_flashPlayer
                                           : m_currentKind == VideoPlayerKind::AnimatedGif ? m_gifPlayer
                                                                                           : m_mediaPlayer;
    if (!slot && factory)
        slot = factory->createPlayer(m_currentKind);
    m_current = slot.get();
    return m_current;
}

bool Video::openItem()
{
    // Item numbers count from 1, hence the range check before number - 1 is used as an index: with
    // three paths, 1 to 3 pass and 0 or 4 is reported.
    const qint32 number = currentItemNumber();
    // 0 comes from an empty selection or a script's write: no item either.
    if (number < 1 || number > itemPaths().size()) {
        reportIntegerError(QString(ItemNotDefined), number);
        return false;
    }
    if (isSkipped())
        return true;
    const QString path = itemPaths()[number - 1];
    // release sets m_current to null after a prepared video, so the next item chooses its player
    // by its own file's kind.
    if (!m_current)
        createPlayer(path);
    const auto failed = [&path] {
        notifyExecutionError(QString(UnableToLoadMedia), path);
        return false;
    };
    if (!m_current || !m_current->initialize())
        return failed();

    // Checked before loading, so that a missing file gets a message about its path and not the one
    // about unsupported formats.
    const PathKind kind = Path::kind(path);
    if (kind == PathKind::None || kind == PathKind::Mailto || !Path::exists(path)) {
        formatSettingError(QString(FileNotFound), path);
        return false;
    }

    if (!m_current->load(path, m_loop) || !m_current->videoSize(m_videoWidth, m_videoHeight))
        return failed();
    GraphicsBase* display = GraphicsBase::current();
    // Rewrites the video size in place, so the fields and the placement below use the fitted size.
    // With only one of width and height set, or without a display, the size reported by the player
    // is kept.
    if (m_width && m_height && display)
        display->fitToAspectRounded(m_videoWidth, m_videoHeight, sizePixels(m_width.get()), sizePixels(m_height.get()));
    m_displayWidth = m_videoWidth;
    m_displayHeight = m_videoHeight;
    m_sourceRect = PixelRect{0, 0, m_videoWidth, m_videoHeight};
    placeRect(m_videoWidth, m_videoHeight);
    // The player gets its rectangle last, because placeRect and placeOnScreen have to settle
    // m_rect first.
    if (!placeOnScreen() || !m_current->setRect(m_rect.left, m_rect.top, m_rect.width, m_rect.height))
        return failed();
    return true;
}

bool Video::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    // Cleared before the base's prepare, so a failure there does not leave the size or the shown
    // state of an earlier item.
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_shown = false;
    if (!VisualStimulus::prepare())
        return false;
    return openItem();
}

bool Video::draw()
{
    // Later frames return here: once shown, the player needs no further call from draw.
    if (isSkipped() || !isPrepared() || !m_current || m_shown)
        return true;
    // A failed show leaves the flag false, so the next draw tries again.
    m_shown = m_current->show();
    return m_shown;
}

bool Video::start()
{
    if (isSkipped())
        return true;
    // Shows the player when draw has not done so yet, so start does not depend on an earlier draw.
    if (!m_current || (!m_shown && !m_current->show()))
        return false;
    m_shown = true;
    if (!m_current->play())
        return false;
    // A player without a picture leaves the rectangle as it is.
    PixelRect shown = m_rect;
    if (!m_current->rect(shown))
        return false;
    m_rect = shown;
    // A GIF draws into the frame itself: clearing its rectangle would show black until its next
    // frame.
    if (m_currentKind == VideoPlayerKind::AnimatedGif)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    return display && display->eraseRect(toQRect(m_rect));
}

bool Video::isPlaying() const
{
    if (isSkipped() || !m_current)
        return false;
    bool playing = false;
    // A player that cannot report its state counts as not playing.
    return m_current->isPlaying(playing) && playing;
}

bool Video::erase()
{
    // With EraseNone the player is neither stopped nor hidden here, and its picture stays until
    // release closes it.
    if (isSkipped() || eraseMode() == EraseNone)
        return true;
    if (!m_current)
        return VisualStimulus::erase();
    // The player stops before the base erases and is hidden last. When stopping or erasing fails,
    // m_shown stays true and the player is not hidden.
    if (!m_current->stop() || !VisualStimulus::erase())
        return false;
    m_shown = false;
    return m_current->hide();
}

void Video::release()
{
    // Runs before the base's release, since erase needs the current player. The result of erase is
    // ignored so that the player is closed in either case.
    if (isPrepared() && !isSkipped()) {
        erase();
        if (m_current)
            m_current->close();
        // Only the borrowed pointer is dropped. The player stays in its slot for the next item of
        // the same kind.
        m_current = nullptr;
    }
    VisualStimulus::release();
}

} // namespace arvella
