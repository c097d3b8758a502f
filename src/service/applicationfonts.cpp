#include "applicationfonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

void installApplicationFonts()
{
    // Every font the build put into the resources; which ones are there depends on the fonts
    // installed where it was built, so none is named here.
    QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    // The variable icon font names its family after its default optical size ("... 48pt"); the
    // documents ask for the plain family, so that name is made to reach it.
    const QString iconFamily = QStringLiteral("Material Symbols Outlined");
    for (const QString &font : std::as_const(fonts)) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + font);
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (family != iconFamily && family.startsWith(iconFamily))
                QFont::insertSubstitution(iconFamily, family);
        }
    }
    QFont::insertSubstitution(QStringLiteral("monospace"), QStringLiteral("Inconsolata"));
    QFont defaultFont(QStringLiteral("Inter"));
    defaultFont.setPixelSize(13);
    QGuiApplication::setFont(defaultFont);
}
