#include "ui/common/classicstyle.h"

#include <QColor>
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
            // Parents come before their children, so each widget takes the
            // font its parent has just been given.
            const auto widgets = m_window->findChildren<QWidget *>();
            for (QWidget *widget : widgets) {
                if (!widget->isWindow())
                    widget->setFont(fullySet(widget->font()));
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
