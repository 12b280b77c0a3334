// Writes the icon the windows carry as the PNG files that the desktop's menu shows, at
// build time, so that both come from one drawing.
//   zorbex_icon_files FOLDER    writes FOLDER/SIZExSIZE/apps/io.github.zorbex.zorbex.png
#include <QDir>
#include <QString>
#include <cstdio>

#include "app/view/game_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorbex_icon_files FOLDER\n");
        return 2;
    }
    for (int size : app::kIconSizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) ||
            !app::DrawGameIcon(size).save(folder + "/" + app::kDesktopEntry + ".png", "PNG", 9)) {
            std::fprintf(stderr, "zorbex_icon_files: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
