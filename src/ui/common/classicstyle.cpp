#include "ui/common/classicstyle.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace vextrel {

namespace {

constexpr qreal WindowPointSize = 9.0;

QFont fullySet(QFont font)
{
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Sets the fonts of the window's widgets explicitly when the window is
// polished, then goes.
class FontPin : public QObject
{
public:
    explicit FontPin(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Polish) {
            m_window->removeEventFilter(this);
            // Parents come before their children, so each widget builds on
            // the font its parent has just been given: a widget without a
            // font of its own takes its parent's, one with a font of its own
            // keeps what it set and takes the rest from its parent. (Under
            // an application style sheet a widget's inherited font is the
            // application's, not its parent's.)
            const auto widgets = m_window->findChildren<QWidget *>();
            for (QWidget *widget : widgets) {
                const QWidget *parent = widget->parentWidget();
                if (widget->isWindow() || !parent)
                    continue;
                if (widget->testAttribute(Qt::WA_SetFont))
                    widget->setFont(fullySet(widget->font().resolve(parent->font())));
                else
                    widget->setFont(parent->font());
            }
            // The window may be being polished to be measured (adjustSize):
            // layouts that measured the fonts before (a status bar's height)
            // measure again now, innermost first.
            for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
                QEvent request(QEvent::LayoutRequest);
                QCoreApplication::sendEvent(*it, &request);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

QFont classicFont(qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont windowFont()
{
    QFont font = classicFont(WindowPointSize);
    font.setStyleHint(QFont::AnyStyle);
    return fullySet(font);
}

void useWindowFont(QWidget *window)
{
    window->setFont(windowFont());
    new FontPin(window);
}

QPalette classicPalette()
{
    static const QPalette colours = [] {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette palette = fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
        palette.setResolveMask(~QPalette::ResolveMask(0));
        return palette;
    }();
    return colours;
}

void setFixedFace(QWidget *widget, const QColor &face,
                  std::initializer_list<QPalette::ColorRole> faceRoles)
{
    QPalette colours = classicPalette();
    for (const QPalette::ColorRole role : faceRoles)
        colours.setColor(role, face);
    widget->setPalette(colours);
}

void setDisplayColours(QWidget *widget, const QColor &text)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, text);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

} // namespace vextrel
