// vaduvizu-screenshots [FOLDER]: renders the main window and every dialog of the configurator
// to PNG files in FOLDER (default "screenshots"), on Qt's offscreen platform, with no display.
// The windows run on a throw-away application folder with one example configuration; the
// language files beside this program are used when present.
#include "app/Startup.h"
#include "app/TFVaduvizuFirmWare.h"
#include "parameters/ParGenForm.h"
#include "parameters/RegistrationFile.h"
#include "platform/Clock.h"
#include "platform/EchoClient.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramLauncher.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Names the project folder PROJECTS/Example, its bin subfolder and the last-project entry in
// Vaduvizu.xml.
constexpr char ExampleProject[] = "Example";

// Copies only the files directly inside from, not subfolders, and ignores copy failures; a missing
// source still leaves an empty target folder.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files))
        QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
}

// A file that cannot be opened is skipped silently, and write errors are not checked.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The example's rules: a few in each direction, each with its frame port.
void writeExampleRules(const QString& projectFolder) {
    // Four uplink rows, one of them disabled, and two downlink rows, each with its own start byte
    // and frame port; the trailing XML comment carries a version tag.
    writeFile(projectFolder + QStringLiteral("/LoRaWAN_SetAccess.xml"),
              "<LoRaWAN_Set_Access><LoRaWAN_Uplink>"
              "<row Enable=\"Y\" StartByte=\"0\" NumByte=\"8\" OnChange=\"Y\" OnCMD=\"N\" "
              "OnTimer=\"N\" Time=\"\" FPort=\"10\" Mnemonic=\"Tank levels\"/>"
              "<row Enable=\"Y\" StartByte=\"8\" NumByte=\"4\" OnChange=\"N\" OnCMD=\"Y\" "
              "OnTimer=\"Y\" Time=\"900\" FPort=\"11\" Mnemonic=\"Pump hours\"/>"
              "<row Enable=\"Y\" StartByte=\"12\" NumByte=\"2\" OnChange=\"Y\" OnCMD=\"N\" "
              "OnTimer=\"Y\" Time=\"3600\" FPort=\"12\" Mnemonic=\"Alarm word\"/>"
              "<row Enable=\"N\" StartByte=\"64\" NumByte=\"16\" OnChange=\"N\" OnCMD=\"Y\" "
              "OnTimer=\"N\" Time=\"\" FPort=\"13\" Mnemonic=\"Diagnostics (spare)\"/>"
              "</LoRaWAN_Uplink><LoRaWAN_Downlink>"
              "<row Enable=\"Y\" StartByte=\"512\" NumByte=\"2\" FPort=\"20\" "
              "Mnemonic=\"Pump set point\"/>"
              "<row Enable=\"Y\" StartByte=\"514\" NumByte=\"1\" FPort=\"21\" "
              "Mnemonic=\"Valve command\"/>"
              "</LoRaWAN_Downlink></LoRaWAN_Set_Access><!--SW_VERSION = 1.002-->");
}

// The example's communication parameters: a device joining over the air in EU868, with its
// JoinEUI and application key, and a variable frame port.
void writeExampleParameters(const QString& projectFolder) {
    using namespace vaduvizu;
    // bandChanged runs after the band is chosen and dataRateChanged after the data rate is set, so
    // each follows the value it reacts to before the next field is filled in.
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_RF_Band.select(QStringLiteral("EU868"));
    bandChanged(form);
    // selected is an index into the data rate list, set directly rather than chosen by text.
    form.CB_LoRa_DataRate.selected = 5;
    dataRateChanged(form);
    form.CB_LoRa_Network_Type.select(QStringLiteral("Public"));
    form.CB_LoRa_Adaptive_DataRate = true;
    form.CB_LoRa_Activation_Method.select(QStringLiteral("Over-the-Air Activation [OTAA]"));
    form.E_LoRa_JoinEUI = QStringLiteral("70B3D57ED0041A2C");
    form.E_LoRa_Application_Key = QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C");
    form.CB_LoRa_FPort.select(QStringLiteral("Variable"));
    // Each address is given as four separate octet strings.
    form.E_ModbusTCPSlave_IP = {"192", "168", "10", "40"};
    form.E_ModbusTCPSlave_GAT = {"192", "168", "10", "1"};
    form.CB_ModbusTCPSlave_En_GAT = true;
    saveParGenForm(form, projectFolder + QStringLiteral("/ParGen.xml"));
}

// The example's registration on a network server: the DevEUI from the device's label and a
// device id; name, versions and frequency plan take their defaults.
void writeExampleRegistration(const QString& projectFolder) {
    using namespace vaduvizu;
    Registration registration;
    registration[RegistrationElement::DevEUI] = QStringLiteral("0004A30B001C0530");
    registration[RegistrationElement::Device_ID] = QStringLiteral("pump-station-4");
    writeRegistrationFile(projectFolder + QStringLiteral("/Registration.xml"), registration);
}

// processEvents lets the shown window lay out and paint before grab() renders it. The window is
// hidden again afterwards, and one line reports each path, prefixed "could not write" on failure.
bool render(QWidget& window, const QString& path, QTextStream& out) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(path, "PNG");
    window.hide();
    out << (saved ? "  " : "  could not write ") << QDir::toNativeSeparators(path) << "\n";
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    using namespace vaduvizu;
    // A QT_QPA_PLATFORM already set in the environment is kept; otherwise offscreen is set before
    // QApplication is built, because the platform is chosen at construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // More than one argument, or one starting with '-' such as --help, prints the usage and exits
    // with 2.
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0].startsWith('-'))) {
        err << "Usage: vaduvizu-screenshots [FOLDER]\n";
        return 2;
    }
    // A relative folder is resolved against the current directory; with no argument the output is
    // <current folder>/screenshots.
    const QString output =
        QFileInfo(arguments.value(0, QStringLiteral("screenshots"))).absoluteFilePath();
    if (!QDir().mkpath(output)) {
        err << "vaduvizu-screenshots: cannot create " << QDir::toNativeSeparators(output) << "\n";
        return 2;
    }

    // QTemporaryDir removes the folder and everything written into it when it goes out of scope at
    // the end of main.
    QTemporaryDir applicationFolder;
    if (!applicationFolder.isValid()) {
        err << "vaduvizu-screenshots: cannot create a temporary folder\n";
        return 2;
    }
    // Language files come from the LANGUAGE folder beside the executable; if it is missing, the
    // copy gets only an empty LANGUAGE folder.
    copyFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/LANGUAGE"),
               applicationFolder.filePath(QStringLiteral("LANGUAGE")));
    // Making bin also creates PROJECTS/Example, which the three writers below fill.
    QDir().mkpath(
        applicationFolder.filePath(QStringLiteral("PROJECTS/%1/bin").arg(ExampleProject)));
    {
        // The settings name Example as the last project; the inner block closes the file before
        // Startup is built.
        QFile settings(applicationFolder.filePath(QStringLiteral("Vaduvizu.xml")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QStringLiteral("<Conf_Settings><lastproj><projectname>%1</projectname>"
                                          "</lastproj></Conf_Settings>")
                               .arg(ExampleProject)
                               .toUtf8());
    }

    writeExampleParameters(
        applicationFolder.filePath(QStringLiteral("PROJECTS/%1").arg(ExampleProject)));
    writeExampleRules(
        applicationFolder.filePath(QStringLiteral("PROJECTS/%1").arg(ExampleProject)));
    writeExampleRegistration(
        applicationFolder.filePath(QStringLiteral("PROJECTS/%1").arg(ExampleProject)));

    QtMessageBoxes boxes;
    CurlHttpClient http; // never asked: the version check is off in these settings
    QtUrlOpener urls;
    LinuxEchoClient echo; // never asked: no update is run
    SteadyClock clock;
    DetachedProgramLauncher programs(clock);
    // Startup receives these services by reference. Because they are declared before it, they are
    // destroyed after it.
    Startup startup(applicationFolder.path(), boxes, http, urls, {echo, clock, programs});

    out << "Rendering the windows to " << QDir::toNativeSeparators(output) << ":\n";
    // allSaved gathers results with &=, so every window is still rendered after a failure, and the
    // exit code is 1 if any picture failed.
    bool allSaved =
        render(startup.mainWindow(), output + QStringLiteral("/TFVaduvizuFirmWare.png"), out);
    for (QDialog* dialog :
         startup.mainWindow().findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        allSaved &= render(*dialog, output + QLatin1Char('/') + dialog->objectName() + ".png", out);
    // The registration window once more, with ChirpStack's format chosen.
    if (auto* registration = startup.mainWindow().findChild<QDialog*>(
            QStringLiteral("TFRegistration"), Qt::FindDirectChildrenOnly)) {
        // The dialog is shown before the format changes; if the combo box is missing, the picture
        // is taken with the format unchanged.
        registration->show();
        if (auto* format = registration->findChild<QComboBox*>(QStringLiteral("CB_Format")))
            format->setCurrentIndex(2);
        allSaved &=
            render(*registration, output + QStringLiteral("/TFRegistration-chirpstack.png"), out);
    }
    // The rules editor once more, on its review page.
    if (auto* rules = startup.mainWindow().findChild<QDialog*>(QStringLiteral("TFLoRa_Set_Access"),
                                                               Qt::FindDirectChildrenOnly)) {
        rules->show();
        auto* pages = rules->findChild<QTabWidget*>(QStringLiteral("PC_LoRa"));
        // The PC_LoRa tab widget is switched to the review page before the render.
        pages->setCurrentWidget(rules->findChild<QWidget*>(QStringLiteral("TS_LoRa_Review")));
        allSaved &= render(*rules, output + QStringLiteral("/TFLoRa_Set_Access-review.png"), out);
    }
    // The plant window once more, with four devices pasted from a spreadsheet and prepared.
    if (auto* plant = startup.mainWindow().findChild<QDialog*>(QStringLiteral("TFFleet"),
                                                               Qt::FindDirectChildrenOnly)) {
        plant->show();
        // Tab-separated text with a header row and four devices is placed on the clipboard before
        // Paste is clicked. Prepare is clicked after Paste, so the picture shows the prepared
        // rows.
        QApplication::clipboard()->setText(
            QStringLiteral("name\tupdate_ip\tdev_eui\tmodbus_ip\n"
                           "pump-station-1\t192.168.2.201\t0004A30B001C0531\t192.168.10.41\n"
                           "pump-station-2\t192.168.2.202\t0004A30B001C0532\t192.168.10.42\n"
                           "pump-station-3\t192.168.2.203\t0004A30B001C0533\t192.168.10.43\n"
                           "pump-station-4\t192.168.2.204\t0004A30B001C0534\t192.168.10.44\n"));
        plant->findChild<QPushButton*>(QStringLiteral("Btn_Paste"))->click();
        plant->findChild<QPushButton*>(QStringLiteral("Btn_Prepare"))->click();
        allSaved &= render(*plant, output + QStringLiteral("/TFFleet-prepared.png"), out);
    }
    // Flushes the list of written paths before the exit code is returned.
    out.flush();
    return allSaved ? 0 : 1;
}
