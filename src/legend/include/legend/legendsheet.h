#pragma once

#include "core/status.h"
#include "core/tables.h"

#include <QString>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QGuiApplication;
class QPaintDevice;

namespace vextrel::legend {

// A printable sheet of key cap legends: the captions of the 78 key positions
// and the 6 key-lock positions as the main window's grid shows them, at true
// size, each in a square with cut marks at its corners, on a landscape page.

inline constexpr double DefaultPitchMm = 19.05; // the usual key pitch, 3/4 inch
inline constexpr double CapMm = 18.0; // the legend square of one key cap
inline constexpr double SmallestPitchMm = 12.0;
inline constexpr int PngDotsPerInch = 300;
inline constexpr int PdfDotsPerInch = 1200;

// Captions are set at CaptionPointSize; those that do not fit their square
// share one smaller size, down to SmallestCaptionPointSize (as on the grid).
inline constexpr double CaptionPointSize = 10.0;
inline constexpr double SmallestCaptionPointSize = 4.0;

enum class Paper { A4, Letter };
enum class SheetFormat { Pdf, Png };

struct SheetOptions
{
    double pitchMm = DefaultPitchMm; // centre to centre of neighbouring keys
    Paper paper = Paper::A4;
};

// A rectangle on the sheet, in millimetres from the top-left corner of the
// landscape page.
struct Box
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
};

// Where everything lies on the sheet.
struct SheetLayout
{
    double pageWidth = 0; // landscape: the long side
    double pageHeight = 0;
    double pitch = 0;
    double cap = 0; // the side of every square
    Box title;
    std::array<Box, KeyCount> keys {}; // key position n at keys[n - 1]
    Box lockHeading;
    std::array<Box, LockCount> locks {}; // key-lock position i at locks[i - 1]
};

// "A4", "Letter".
const char *paperName(Paper paper);
// "a4" or "letter" in any case.
std::optional<Paper> paperNamed(std::string_view name);
// By the name's extension, in any case: ".pdf" or ".png".
std::optional<SheetFormat> formatOfFile(const std::filesystem::path &file);

// The largest pitch at which the sheet still fits on the paper with its
// margins; the smallest is SmallestPitchMm.
double largestPitchMm(Paper paper);
// Empty when the options can be drawn, else why not.
std::string optionsProblem(const SheetOptions &options);

// The sheet for options that can be drawn. The squares are CapMm wide, or
// as wide as the pitch when the pitch is smaller; the 6 x 13 grid is
// centred across the page under the title, the key-lock row lies below it
// under its heading, aligned with the grid's left edge.
SheetLayout layOutSheet(const SheetOptions &options);

// The part of a square a caption is fitted into: clear of the cut line and
// of the position number in the top-left corner.
Box captionArea(const Box &square);

// The point sizes the captions are drawn with on device (whose resolution
// decides the measurements), per group as on the grid: the keys, the key
// lock. A caption that fits its area at CaptionPointSize keeps it; every one
// that does not is drawn at one size, the largest (in half points, down to
// SmallestCaptionPointSize) at which the hardest of them fits.
struct CaptionSizes
{
    std::array<double, KeyCount> keys {};
    std::array<double, LockCount> locks {};
};
CaptionSizes fitCaptions(const KeyTables &tables, const SheetLayout &layout, QPaintDevice &device);

// The caption of a grid button as text to draw: the caption rule's bytes as
// Latin-1, its carriage return a line break; "&&" is left for the painter's
// mnemonic rule to show as one "&", as the button does.
QString captionText(std::string_view caption);

// The sheet of tables as PDF or PNG bytes. title names the settings file at
// the top of the sheet. Needs a QGuiApplication (see OffscreenGui).
Status renderLegendSheet(const KeyTables &tables, const std::string &title,
                         const SheetOptions &options, SheetFormat format, std::string &bytes);

// Renders the sheet in the format out's extension names and replaces out
// with it the way FileReplacement does. Starts the offscreen platform for
// the drawing when the process has no QGuiApplication.
Status writeLegendSheet(const KeyTables &tables, const std::string &title,
                        const SheetOptions &options, const std::filesystem::path &out);

// Makes sure a QGuiApplication exists while it lives, so that fonts and the
// painter work without a display: when the process has none, it starts one
// on the offscreen platform ("-platform offscreen", which wins over
// QT_QPA_PLATFORM) and ends it again. ready() is false when the process runs
// a QCoreApplication that is not a QGuiApplication.
class OffscreenGui
{
public:
    OffscreenGui();
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui &) = delete;
    OffscreenGui &operator=(const OffscreenGui &) = delete;

    bool ready() const { return m_ready; }

private:
    // QGuiApplication keeps references to these, and takes out what it reads.
    int m_argc = 3;
    char m_program[8] = "vextrel";
    char m_option[10] = "-platform";
    char m_platform[10] = "offscreen";
    char *m_argv[4] = {m_program, m_option, m_platform, nullptr};
    std::string m_locale;
    std::unique_ptr<QGuiApplication> m_app;
    bool m_ready = false;
};

} // namespace vextrel::legend
