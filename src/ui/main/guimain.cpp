#include <QApplication>
#include <QMessageBox>

namespace vextrel {

int runGui(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "VEXTREL  VER1.2", "The main window is not built yet.");
    return 0;
}

} // namespace vextrel
