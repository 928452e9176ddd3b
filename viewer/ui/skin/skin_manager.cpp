#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

namespace {
// A bare name is looked for beside the program, then in the current folder.
QString FindFile(const char* name)
{
    for (const QString& folder : {QCoreApplication::applicationDirPath(), QDir::currentPath()}) {
        QString path = QDir(folder).filePath(QString::fromUtf8(name));
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool ReadFile(const char* name, QString& text)
{
    QFile file(FindFile(name));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// The [Colors] section of the scheme: name = #rrggbb.
QMap<QString, QColor> ReadColours(const QString& ini)
{
    QMap<QString, QColor> colours;
    bool inColours = false;
    for (QString line : ini.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            inColours = line.compare("[Colors]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inColours && eq > 0) {
            QColor c(line.mid(eq + 1).trimmed());
            if (c.isValid())
                colours.insert(line.left(eq).trimmed(), c);
        }
    }
    return colours;
}
}  // namespace

int CXTPSkinManager::LoadSkin(const char* skinFile, const char* iniFile)
{
    QString sheet, ini;
    if (!ReadFile(skinFile, sheet) || !ReadFile(iniFile, ini))
        return 0;
    const QMap<QString, QColor> colours = ReadColours(ini);
    if (colours.isEmpty())
        return 0;
    QPalette palette;
    const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"Window", QPalette::Window},       {"WindowText", QPalette::WindowText}, {"Base", QPalette::Base},
        {"Text", QPalette::Text},           {"Button", QPalette::Button},         {"ButtonText", QPalette::ButtonText},
        {"Highlight", QPalette::Highlight}, {"HighlightedText", QPalette::HighlightedText},
    };
    for (const auto& [name, role] : roles)
        if (colours.contains(name))
            palette.setColor(role, colours.value(name));
    // The sheet names the scheme's colours as @Name@.
    for (auto it = colours.begin(); it != colours.end(); ++it)
        sheet.replace('@' + it.key() + '@', it.value().name());
    if (QStyle* style = QStyleFactory::create("Fusion"))
        QApplication::setStyle(style);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
    return 1;
}

CXTPSkinManager* XTPSkinManager()
{
    static CXTPSkinManager manager;
    return &manager;
}
