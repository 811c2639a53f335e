/*
 * Turns result codes of the graphics libraries into readable error messages. A reporting method
 * finds the text for its code, adds the caller's detail and passes the finished message to
 * notifyExecutionError. Direct2D and WIC codes are looked up in the renderer's table and DXGI
 * codes in the table of names, both falling back to errorCodeText for a code they lack;
 * DirectWrite codes go straight to errorCodeText. The warning formats its own message because it
 * has an extra line to place. The tables are constant, so no call affects a later one.
 */
#include "engine/native/display/Direct2DGraphics.h"

#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"

namespace arvella {

namespace {

struct CodeText
{
    // Unsigned, because failure codes have the top bit set and their hex literals would not fit a
    // signed 32-bit field without narrowing.
    quint32 code;
    const char* text;
};

// The renderer's own texts of its result codes.
const CodeText RendererErrorTexts[] = {
    {0x8007007Au, "The supplied buffer is too small to accommodate the data."},
    {0x88982F07u, "The image format is unknown."},
    {0x88982F50u, "The component cannot be found."},
    {0x88982F60u, "The image is unrecognized."},
    {0x88982F80u, "The pixel format is not supported."},
    {0x88990001u, "The object was not in the correct state to process the method."},
    {0x88990002u, "The object has not yet been initialized."},
    {0x88990003u, "The requested operation is not supported."},
    {0x88990004u, "The geometry scanner failed to process the data."},
    {0x88990005u, "Direct2D could not access the screen."},
    {0x88990006u, "A valid display state could not be determined."},
    {0x88990007u, "The supplied vector is zero."},
    {0x88990008u, "The application should close this instance of Direct2D and restart it as a new "
                  "process."},
    {0x88990009u, "The display format to render is not supported by the hardware device."},
    {0x8899000Au, "A call to this method is invalid."},
    {0x8899000Bu, "There is no hardware rendering device available for this operation."},
    {0x8899000Cu, "A presentation error has occurred that may be recoverable. The caller needs to "
                  "re-create the render target then attempt to render the frame again."},
    {0x8899000Du, "Shader construction failed because it was too complex."},
    {0x8899000Eu, "Shader compilation failed."},
    {0x8899000Fu, "The requested DX surface size exceeds the maximum texture size."},
    {0x88990010u, "The requested Direct2D version is not supported."},
    {0x88990011u, "The number is invalid."},
    {0x88990012u, "Objects used together were not all created from the same factory instance."},
    {0x88990013u, "The application attempted to reuse a layer resource that has not yet been "
                  "popped off the stack."},
    {0x88990014u, "The application attempted to pop a layer off the stack when a clip was at the "
                  "top, or pop a clip off the stack when a layer was at the top."},
    {0x88990015u, "The resource used was created by a render target in a different resource "
                  "domain."},
    {0x88990016u, "The application did not pop all clips and layers off the stack, or it attempted "
                  "to pop too many clips or layers off the stack."},
    {0x88990017u, "The requested operation cannot be performed until all layers and clips have "
                  "been popped off the stack."},
    {0x88990018u, "The brush types are incompatible for the call."},
    {0x88990019u, "An unknown Win32 failure occurred."},
    {0x8899001Au, "The render target is not compatible with GDI."},
    {0x8899001Bu, "A text client drawing effect object is of the wrong type."},
    {0x8899001Cu, "An application is holding a reference to the IDWriteTextRenderer interface "
                  "after the corresponding DrawText or DrawTextLayout call has returned."},
    {0x8899001Du, "The requested size is larger than the guaranteed supported texture size."},
};

// The published names of the presentation result codes.
const CodeText PresentationErrorNames[] = {
    {0x887A0001u, "DXGI_ERROR_INVALID_CALL"},
    {0x887A0002u, "DXGI_ERROR_NOT_FOUND"},
    {0x887A0003u, "DXGI_ERROR_MORE_DATA"},
    {0x887A0004u, "DXGI_ERROR_UNSUPPORTED"},
    {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED"},
    {0x887A0006u, "DXGI_ERROR_DEVICE_HUNG"},
    {0x887A0007u, "DXGI_ERROR_DEVICE_RESET"},
    {0x887A000Au, "DXGI_ERROR_WAS_STILL_DRAWING"},
    {0x887A000Bu, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
    {0x887A000Cu, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
    {0x887A0020u, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
    {0x887A0021u, "DXGI_ERROR_NONEXCLUSIVE"},
    {0x887A0022u, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
    {0x887A0023u, "DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED"},
    {0x887A0024u, "DXGI_ERROR_REMOTE_OUTOFMEMORY"},
};

// Searches the table from the top and gives the first match, or null when the code is not listed,
// which the callers take as the sign to fall back. N is deduced from the array, so a new row needs
// no count changed elsewhere.
template <std::size_t N> const char* findText(const CodeText (&table)[N], qint32 code)
{
    for (const CodeText& entry : table) {
        // Codes arrive signed and the table is unsigned: -2003238911 becomes 0x88990001 and
        // matches that row.
        if (entry.code == quint32(code))
            return entry.text;
    }
    return nullptr;
}

// Gives exactly eight lower-case digits without the 0x, which the message formats supply
// themselves: 0x8899000A becomes "8899000a" and 1 becomes "00000001". Without the cast a failure
// code would be printed as a negative number.
QString hexCode(qint32 code)
{
    return QString::number(quint32(code), 16).rightJustified(8, u'0');
}

// The code's text followed by the platform's description of the failure, when there is one.
QString withDetail(const QString& text, const QString& detail)
{
    // An empty detail leaves the text alone, so no empty brackets appear; otherwise "Shader
    // compilation failed." with detail "x" becomes "Shader compilation failed. (x)".
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + u')';
}

// "%1 Error: 0x%2\n%3\nLine %4, File %5" as an execution error.
void reportCode(const QString& family, qint32 code, const QString& text, qint32 line, std::source_location where)
{
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a "%1" inside the text or detail would be taken for a marker and filled by a later
    // value. This form accepts only strings, hence the conversion of the line number.
    notifyExecutionError(QStringLiteral("%1 Error: 0x%2\n%3\nLine %4, File %5")
                             .arg(family, hexCode(code), text, QString::number(line),
                                  reports::sourceName(where.file_name())));
}

} // namespace

// Also serves WIC reports, since the renderer's table lists the 0x88982Fxx image codes beside the
// 0x8899xxxx ones.
QString direct2DErrorText(qint32 code)
{
    if (const char* text = findText(RendererErrorTexts, code))
        return QString::fromLatin1(text);
    return errorCodeText(code);
}

// Gives a symbolic name instead of a sentence for a listed code: 0x887A0005 yields
// DXGI_ERROR_DEVICE_REMOVED. An unlisted code gets whatever errorCodeText returns.
QString dxgiErrorName(qint32 code)
{
    if (const char* name = findText(PresentationErrorNames, code))
        return QString::fromLatin1(name);
    return errorCodeText(code);
}

// The line number printed is the line argument; where contributes only the file name. The same
// holds for the other reporting methods.
void Direct2DGraphics::reportDirect2DError(qint32 code, qint32 line, const QString& detail, Where where)
{
    reportCode(QStringLiteral("Direct2D"), code, withDetail(direct2DErrorText(code), detail), line, where);
}

void Direct2DGraphics::reportDirect2DWarning(qint32 code, const QString& extra, qint32 line, Where where)
{
    // The extra text brings its own line break, so when it is empty the message has no blank line
    // before "Line".
    const QString extraLine = extra.isEmpty() ? QString() : extra + u'\n';
    // Markers are matched by number, not by place in the text: %5 stands before %3 but takes the
    // fifth argument, extraLine. Keep the argument order when moving parts of the message.
    notifyExecutionError(QStringLiteral("Direct2D Warning: 0x%1\n%2\n%5Line %3, File %4")
                             .arg(hexCode(code), direct2DErrorText(code), QString::number(line),
                                  reports::sourceName(where.file_name()), extraLine));
}

void Direct2DGraphics::reportDirectWriteError(qint32 code, qint32 line, const QString& detail,
                                              Where where)
{
    // Skips the renderer's table, so even a code listed there is described by errorCodeText here.
    reportCode(QStringLiteral("DirectWrite"), code, withDetail(errorCodeText(code), detail), line,
               where);
}

void Direct2DGraphics::reportWicError(qint32 code, qint32 line, const QString& detail, Where where)
{
    reportCode(QStringLiteral("WIC"), code, withDetail(direct2DErrorText(code), detail), line, where);
}

void Direct2DGraphics::reportDxgiError(qint32 code, qint32 line, const QString& detail, Where where)
{
    reportCode(QStringLiteral("DXGI"), code, withDetail(dxgiErrorName(code), detail), line, where);
}

} // namespace arvella
