/*
 * Checks that applicationIcon prefers an SVG installed under share/icons/hicolor/scalable/apps,
 * two levels above the resources folder, and otherwise falls back to the built-in icon. It tells
 * the two apart by one background pixel.
 */
#include "model/Resources.h"
#include "widgets/Icons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void applicationIconIsTheInstalledOneElseTheBuiltInOne();
};

void TestIcons::applicationIconIsTheInstalledOneElseTheBuiltInOne()
{
    // A point of the icon's background, clear of its drawing.
    const auto background = [](const QIcon &icon) {
        // The icon is drawn at 64 by 64 and read at the point (10, 32).
        return icon.pixmap(64, 64).toImage().pixelColor(10, 32);
    };
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/ostrel")));
    hooks::setResourceFolderForTesting(prefix.filePath(QStringLiteral("share/ostrel")));

    // With no installed icon, the built-in one's background colour shows.
    QCOMPARE(background(icons::applicationIcon()), QColor(0x2f, 0x5d, 0x8a));

    const QString apps = prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps"));
    QVERIFY(QDir().mkpath(apps));
    QFile installed(apps + QStringLiteral("/ostrel.svg"));
    QVERIFY(installed.open(QIODevice::WriteOnly));
    installed.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                    R"(<rect width="16" height="16" fill="#ff0000"/></svg>)");
    installed.close();
    // The icon is looked up again on this call, so the file written after the first call is used.
    QCOMPARE(background(icons::applicationIcon()), QColor(Qt::red));

    // Resets the resources folder so the temporary prefix is not used once it is removed.
    hooks::setResourceFolderForTesting({});
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
