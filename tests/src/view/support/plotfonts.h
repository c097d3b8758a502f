#pragma once

// The fonts as start-up loads them: every font the build put into the resources, and the
// application font. Plot tests need B612 itself, not a fallback, for their text sizes to mean
// anything.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>

inline void loadApplicationFonts()
{
    const QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    for (const QString &font : fonts)
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + font);
    QFont defaultFont(QStringLiteral("Inter"));
    defaultFont.setPixelSize(13);
    QGuiApplication::setFont(defaultFont);
}

inline QFont plotFont(int pixelSize)
{
    QFont font(QStringLiteral("B612"));
    font.setPixelSize(pixelSize);
    return font;
}

inline bool plotFontIsB612()
{
    return QFontInfo(plotFont(12)).family() == QStringLiteral("B612");
}
