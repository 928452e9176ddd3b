#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

#include "shell/skin_scheme.h"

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

}  // namespace

int CXTPSkinManager::LoadSkin(const char* skinFile, const char* iniFile)
{
    QString sheet, ini;
    if (!ReadFile(skinFile, sheet) || !ReadFile(iniFile, ini))
        return 0;
    const QByteArray iniBytes = ini.toUtf8();
    const SkinScheme scheme = SkinScheme::FromText(std::string_view(iniBytes.constData(), static_cast<std::size_t>(iniBytes.size())));
    if (scheme.Colours().empty())
        return 0;
    QPalette palette;
    const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"Window", QPalette::Window},       {"WindowText", QPalette::WindowText}, {"Base", QPalette::Base},
        {"Text", QPalette::Text},           {"Button", QPalette::Button},         {"ButtonText", QPalette::ButtonText},
        {"Highlight", QPalette::Highlight}, {"HighlightedText", QPalette::HighlightedText},
    };
    for (const auto& [name, role] : roles)
        if (const std::optional<std::uint32_t> rgb = scheme.Find(name))
            palette.setColor(role, QColor(QRgb(*rgb)));
    // The sheet names the scheme's colours as @Name@.
    for (const SchemeColour& c : scheme.Colours())
        sheet.replace('@' + QString::fromStdString(c.name) + '@', QColor(QRgb(c.rgb)).name());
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
