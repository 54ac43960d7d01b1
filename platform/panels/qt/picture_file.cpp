// Finding and loading the file a picture field names.
#include "picture_file.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "drawn_picture.h"

namespace gs::qt {

namespace {

const char kAnchor = 0;

QString library_folder() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

// A picture field names a file: looked for in the current directory, then
// beside the program's modules, in the case given and in upper and lower case.
QPixmap load_picture(const QString& name, int size) {
    if (!name.isEmpty()) {
        const QStringList folders{QDir::currentPath(), library_folder(), QCoreApplication::applicationDirPath()};
        for (const QString& folder : folders) {
            if (folder.isEmpty()) continue;
            for (const QString& n : {name, name.toUpper(), name.toLower()}) {
                QPixmap pm;
                if (QFileInfo(QDir(folder), n).isFile() && pm.load(QDir(folder).filePath(n))) {
                    if (pm.height() > size) pm = pm.scaledToHeight(size, Qt::SmoothTransformation);
                    return pm;
                }
            }
        }
    }
    return drawn_picture(size);
}

}  // namespace gs::qt
