#pragma once
// The session: the company whose books are open and the year of it that is
// loaded, as every screen and the engine read them, and the list of the
// companies to choose from. One object holds it; a switch changes it through
// SwitchSession only, which tells every listener once (the main menu's
// company list follows it, captions may).
//
// The engine reads the session but never switches it: a screen (or the
// start-up) switches once the engine call that loaded the company or the year
// succeeded.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The fiscal period of the loaded year: its first and last day, "yyyy/mm/dd".
struct SessionPeriod {
    QString firstDay;
    QString lastDay;
    bool operator==(const SessionPeriod&) const = default;
};

// The fiscal year a company row describes: the label shown in captions
// ("第 12 期", "平成15年度") and its period.
struct SessionYear {
    QString label;
    SessionPeriod period;
};

// What a switch changes; a field left empty keeps what the session holds.
// Callers name only the fields they change (SwitchSession({.cid = x})): each
// field starts empty.
struct SessionSwitch {
    std::optional<QString> cid = std::nullopt;   // the company id "01".."99"
    std::optional<QString> name = std::nullopt;  // the company name, as the company list shows it
    std::optional<bool> nowYear =
        std::nullopt;  // true: the current fiscal year is loaded; false: the previous one
    std::optional<QString> nendo = std::nullopt;     // the fiscal label alone
    std::optional<SessionYear> year = std::nullopt;  // the fiscal label and the period together
};

// One company of the list: its id "01".."99" and its name as the list shows it.
struct CompanyListEntry {
    QString cid;
    QString name;
};

// The companies to choose from, in the order the main menu lists them. The
// start-up reads them (replace), the company screen adds, renames and removes
// them; the main menu's list shows them and follows each signal. Changing the
// list never switches the current company: the main menu does that.
class CompanyList : public QObject {
    Q_OBJECT
public:
    int count() const { return int(entries_.size()); }
    const CompanyListEntry& at(int row) const { return entries_.at(row); }
    // The row of a company id; -1 when the list has none.
    int indexOf(const QString& cid) const;

    // Every entry replaced (empty: no list).
    void replace(QList<CompanyListEntry> entries);
    // A company added at the end.
    void add(const QString& cid, const QString& name);
    // A company's entry renamed; nothing when the list has none. The session
    // takes the name when the company is the current one.
    void rename(const QString& cid, const QString& name);
    // A company's entry taken out; nothing when the list has none.
    void remove(const QString& cid);

signals:
    void replaced();
    void added(int row);
    void renamed(int row);
    // After the entry that was at row, of company cid, was taken out.
    void removed(int row, const QString& cid);

private:
    QList<CompanyListEntry> entries_;
};

class Session : public QObject {
    Q_OBJECT
public:
    Session();

    // The current company id; "無し" (or empty) until the start-up has read one.
    const QString& cid() const { return cid_; }
    // The current company's name; empty while no company list names it.
    const QString& companyName() const { return name_; }
    // True while the current fiscal year is loaded, false while the previous year is open.
    bool nowYear() const { return nowYear_; }
    // The fiscal label shown in window captions.
    const QString& nendo() const { return nendo_; }
    // The period of the loaded year, as the company row held it at the last switch.
    const SessionPeriod& period() const { return period_; }
    // The companies to choose from. The current company's entry shows the
    // session's name: a switch that names it renames the entry, and renaming
    // the entry renames the current company.
    CompanyList& companies() { return companies_; }
    const CompanyList& companies() const { return companies_; }

signals:
    // After a switch that changed anything, once per switch.
    void changed();

private:
    friend void SwitchSession(const SessionSwitch& change);
    QString cid_;
    QString name_;
    bool nowYear_ = true;
    QString nendo_;
    SessionPeriod period_;
    CompanyList companies_;
};

// The one session of the program.
Session& TheSession();

// Applies change to the session and emits changed() once when anything differs.
void SwitchSession(const SessionSwitch& change);
