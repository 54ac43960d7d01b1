// One screen of Qt's offscreen platform, of a size given as "WIDTHxHEIGHT",
// written to the JSON file the platform reads
// (QT_QPA_PLATFORM=offscreen:configfile=PATH): panelshots and the panel
// audit draw the panels as on a common desktop screen, not on its 800x800.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <string>

namespace velxfr::panelshots {

// False when `size` is not WIDTHxHEIGHT (each at least 100) or the file
// cannot be written.
inline bool write_offscreen_screen(const QString& path, const std::string& size) {
    const QStringList parts = QString::fromStdString(size).split(QLatin1Char('x'));
    bool w_ok = false;
    bool h_ok = false;
    const int width = parts.size() == 2 ? parts[0].toInt(&w_ok) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&h_ok) : 0;
    if (!w_ok || !h_ok || width < 100 || height < 100) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray json =
        QStringLiteral(R"({"screens": [{"name": "panelshots", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(width)
            .arg(height)
            .toUtf8();
    return file.write(json) == json.size();
}

}  // namespace velxfr::panelshots
