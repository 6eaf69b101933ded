#pragma once
// The main menu: the start-up form, the company list and the root of
// navigation. Its load (startUp) prepares everything the program needs: the
// data folder and database, the single-instance lock, the connection through
// the data source, the company list and the current company. Closing it ends
// the program.

#include <QPointer>
#include <QUrl>
#include <memory>

#include "app/startup.h"
#include "gui/common/companylist.h"
#include "platform/form.h"
#include "platform/reportengine.h"

class QLabel;
class QPushButton;
class SyokiSetMenu;
class frmOpenscr;

class MainMenu : public platform::Form {
    Q_OBJECT
public:
    // Start states (mintStartState): what the unload still has to do.
    enum StartState {
        StartOk = 0,         // normal run
        StartEnded = 1,      // no data folder, another instance, or no database: no connection
        StartNoCompany = 2,  // the company set-up failed: the connection is open
    };

    // printExitWaitMs: how long the exit waits for the print commands still
    // running before it gives them up; pdfExitWaitMs: the same for the PDF
    // files the previews still write.
    explicit MainMenu(QWidget* parent = nullptr, int printExitWaitMs = platform::report::kPrintExitWait,
                      int pdfExitWaitMs = platform::report::kPdfExitWait);
    ~MainMenu() override;

    // Runs the start-up once and returns the start state. With StartOk the
    // menu is ready to be shown; otherwise a message has been shown and the
    // menu has been unloaded (closed), which ends the program.
    int startUp();
    int startState() const { return mintStartState; }

    // The start-up's company list and current company (the connection must
    // be open). False after the company message; the menu is then unloaded.
    bool set_company_list();

    // The guidance text of lblReadMe, lines joined by CR LF.
    static QString ReadMeText();

    // The page the home-page link opens: the README installed beside the
    // program.
    static QUrl HomePageUrl();

    // The refusal of a button whose screen needs the company's fiscal period
    // while it is not set up (KISYU "2000/01/01"); buttonCaption names the
    // button ("入出力処理"). Lines joined by CR LF.
    static QString PeriodNotSetText(const QString& buttonCaption);

    frmOpenscr* openingScreen() const;

    // Controls.
    QLabel* lblTital;
    QLabel* lblSoftName;
    QLabel* lblVerName;
    QLabel* Label7;
    CompanyListBox* cmbKaikeiData;
    QPushButton* cmdNewKaisyaJoho;
    QPushButton* cmdSyokiSet;
    QPushButton* cmdInOutsyori;
    QPushButton* cmdKantanInp;
    QPushButton* cmdSave;
    QPushButton* cmdEnd;
    QLabel* lblReadMe;
    QLabel* lblMessage;
    QLabel* Label2;
    QLabel* lblHomePageLink;

public slots:
    // The switch of the current company (any change of the list's selection).
    void cmbKaikeiData_Click();

    void cmdNewKaisyaJoho_Click();
    void cmdSyokiSet_Click();
    void cmdInOutsyori_Click();
    void cmdKantanInp_Click();
    void cmdSave_Click();
    void cmdEnd_Click();
    void lblHomePageLink_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void buildControls();
    int endStartUp(int state);
    void showProgress(int value, const QString& status);
    // Removing the current company from the session's list selects the
    // first entry, which switches the current company to it.
    void companyRemoved(const QString& cid);
    // Empties the session's company list at the menu's end (once).
    void forgetCompanyList();
    void setCompanyButtonsEnabled(bool enabled);
    // The period check of the buttons that need a fiscal period: false after
    // the refusal or the database message (handler names the button's handler).
    bool periodIsSetUp(const QString& handler, const QString& buttonCaption);
    // The exit's year return and automatic backup (after a completed start-up).
    // The start-up's clean-up of what a killed run left (backups, saves,
    // exports, previews' page files); run only under both locks.
    void cleanInterruptedWork(const QString& dataFolder);
    void runExitSteps();
    bool returnToCurrentYear();
    void writeAutomaticBackup();
    // The PDF files the previews still write ("PDFで保存", 印刷) are let
    // end, with a word that the exit waits for them (a print's file then
    // goes to the print system); those not whole in time are given up, and
    // the user told which.
    void endPdfWrites();
    // Print commands still running are let hand their jobs to the print
    // system, with a word that the exit waits for them; those that do not in
    // time are given up, and the user told which.
    void endPrintJobs();
    // The settings menu: the one that exists, else a new one that returns here.
    SyokiSetMenu* settingsMenu();

    int mintStartState = StartOk;
    int mintListFilling = 0;
    bool mStartRan = false;
    const int mPrintExitWaitMs;
    const int mPdfExitWaitMs;
    bool mProvidesSettingsMenu = false;
    bool mListsCompanies = true;
    std::unique_ptr<InstanceLockFile> mInstanceLock;
    // The lock beside the database that gcnKaikei works on.
    std::unique_ptr<InstanceLockFile> mDatabaseLock;
    QPointer<frmOpenscr> mOpenscr;
};
