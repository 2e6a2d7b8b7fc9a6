/*
 * Keeps one list of printers per thread and answers lookups, registrations and the choice of the
 * current printer from it. Most calls fetch the list through State, which puts the system's queues
 * in front the first time a GUI application exists. The current printer is held as an index, so
 * code that inserts or erases entries has to correct it; -1 means CurrentIndex picks a default
 * when next asked. The document name is read and set without going through State, so naming a
 * document does not list the queues.
 */
#include "platform/print/Printers.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/base/Application.h"
#include "platform/base/PlatformState.h"
#include "platform/print/PaperSizes.h"

namespace KOLVEPreview {

namespace {

// This thread's printers collection: queues of the system first, then the
// registered PDF and recording printers; `currentPrinter` indexes it, -1 for
// none. It outlives the application object; its jobs do not.
struct PrinterList {
    // Held by pointer so a Printer keeps its address when the list grows or is reordered, and
    // references given out by Item or Register stay valid until that printer is removed or
    // replaced.
    std::vector<std::unique_ptr<Printer>> printers;
    int currentPrinter = -1;
    bool systemQueuesListed = false;
    // The name the host gives its documents: the queue's job title and the
    // PDF's Title. Empty: the library's own name.
    QString documentName;

    // Ends the running jobs but keeps the Printer objects, with their settings and their place in
    // the list.
    void ReleaseQtObjects() {
        for (auto& printer : printers) {
            printer->KillDoc();
        }
    }
};

// The system's queues are listed once a thread, when first asked for (it
// needs the application object).
PrinterList& State() {
    // Qt lists the queues only with an application object: a host without
    // one gets ours, as it would for a window, rather than no printers.
    if (!QCoreApplication::instance()) {
        EnsureApplication();
    }
    PrinterList& state = PlatformState::ForThisThread().LastingSlot<PrinterList>();
    // Under an application object without a GUI the flag stays false, so a later call can still
    // list the queues. Once listed they are not read again, and a queue added to the system
    // afterwards does not appear.
    if (!state.systemQueuesListed && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        state.systemQueuesListed = true;
        std::vector<std::unique_ptr<Printer>> queues;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            PageMargins margins = PageMargins::All(360);
            // This printer is made only to ask for the queue's page layout; nothing is printed on
            // it.
            QPrinter probe(info, QPrinter::HighResolution);
            QPageLayout layout = probe.pageLayout();
            layout.setUnits(QPageLayout::Point);  // whatever unit the queue reports in
            const QMarginsF m = layout.minimumMargins();
            if (!m.isNull()) {
                // A point is 20 twips, so a margin of 12.5 points becomes 250. A queue that
                // reports no margins keeps the 360 set above.
                margins = {m.left() * 20, m.top() * 20, m.right() * 20, m.bottom() * 20};
            }
            auto printer = std::make_unique<Printer>(PrinterKind::SystemQueue, info.printerName(),
                                                     info.printerName(), margins);
            // A default paper without a code leaves the printer at its initial paper size.
            if (auto code = PaperCodeOf(info.defaultPageSize())) {
                printer->SetPaperSize(*code);
            }
            queues.push_back(std::move(printer));
        }
        // Queues come first; registered printers keep their order after them.
        if (!queues.empty()) {
            // The index moves with its printer: with 2 queues put in front, a current index of 1
            // becomes 3. An index of -1 stays, and the default is chosen later with the queues in
            // view.
            if (state.currentPrinter >= 0) {
                state.currentPrinter += int(queues.size());
            }
            for (auto& p : state.printers) {
                queues.push_back(std::move(p));
            }
            state.printers = std::move(queues);
        }
    }
    return state;
}

// Prefers the system's default queue, then the first registered printer, then item 0. With queues
// at 0 and 1, no system default and a registered printer at 2, the answer is 2; without that
// printer it is 0.
int DefaultIndex(const PrinterList& state) {
    if (state.printers.empty()) {
        return -1;
    }
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    int firstRegistered = -1;
    for (int i = 0; i < int(state.printers.size()); ++i) {
        const Printer& p = *state.printers[i];
        if (p.Kind() == PrinterKind::SystemQueue) {
            if (!systemDefault.isEmpty() && p.Target() == systemDefault) {
                return i;
            }
        } else if (firstRegistered < 0) {
            firstRegistered = i;
        }
    }
    return firstRegistered >= 0 ? firstRegistered : 0;
}

// Queues are skipped, so registering or removing a name never touches a queue that shares it. Both
// can then be in the list, and IndexOf finds the queue, which comes first.
int FindRegistered(const PrinterList& state, const QString& name) {
    for (int i = 0; i < int(state.printers.size()); ++i) {
        const Printer& p = *state.printers[i];
        if (p.Kind() != PrinterKind::SystemQueue && p.DeviceName() == name) {
            return i;
        }
    }
    return -1;
}

void CheckName(const QString& name) {
    // Trimming serves only this test; a name is stored with whatever spaces it has.
    if (name.trimmed().isEmpty()) {
        throw PlatformError(kErrInvalidPropertyValue,
                            "Invalid property value: a printer needs a name");
    }
}

Printer& Register(PrinterKind kind, const QString& name, const QString& target,
                  const PageMargins& margins) {
    CheckName(name);
    PrinterList& state = State();
    const int at = FindRegistered(state, name);
    // With the same name and kind the object itself is kept, along with its settings, its recorded
    // pages and references to it. Margins are set before the target because they can be refused,
    // and the target is then left as it was.
    if (at >= 0 && state.printers[at]->Kind() == kind) {
        Printer& p = *state.printers[at];
        p.SetMargins(margins);
        p.SetTarget(target);
        return p;
    }
    auto printer = std::make_unique<Printer>(kind, name, target, PageMargins::All(0));
    // The constructor does not check margins, so the printer starts with zeros and the real ones
    // go through SetMargins. This happens before the list changes, so a refused margin leaves the
    // list untouched.
    printer->SetMargins(margins);
    if (at >= 0) {
        state.printers[at]->KillDoc();
        // A printer of another kind takes over the same slot, so the order and the current index
        // hold, but references to the old printer end here.
        state.printers[at] = std::move(printer);
        return *state.printers[at];
    }
    state.printers.push_back(std::move(printer));
    return *state.printers.back();
}

}  // namespace

int Printers::Count() {
    return int(State().printers.size());
}

Printer& Printers::Item(int index) {
    PrinterList& state = State();
    if (index < 0 || index >= int(state.printers.size())) {
        throw PlatformError(kErrSubscriptOutOfRange,
                            QString("Subscript out of range: printer %1 of %2")
                                .arg(index)
                                .arg(state.printers.size()));
    }
    return *state.printers[index];
}

int Printers::IndexOf(const QString& deviceName) {
    const PrinterList& state = State();
    for (int i = 0; i < int(state.printers.size()); ++i) {
        // The comparison is exact and case-sensitive, and the first match wins.
        if (state.printers[i]->DeviceName() == deviceName) {
            return i;
        }
    }
    return -1;
}

int Printers::CurrentIndex() {
    PrinterList& state = State();
    // The default is worked out only when the index is unset or out of range, and is then stored,
    // so a later change of the system's default does not move it. An empty list gives -1 and is
    // tried again on the next call, so a printer registered later can become current.
    if (state.currentPrinter < 0 || state.currentPrinter >= int(state.printers.size())) {
        state.currentPrinter = DefaultIndex(state);
    }
    return state.currentPrinter;
}

bool Printers::HasCurrent() {
    return CurrentIndex() >= 0;
}

Printer& Printers::Current() {
    const int index = CurrentIndex();
    if (index < 0) {
        throw PlatformError(kErrPrinter, "Printer error: no printer is installed");
    }
    return *State().printers[index];
}

void Printers::SetCurrent(int index) {
    Item(index);  // range check
    State().currentPrinter = index;
}

void Printers::SetCurrent(const Printer& printer) {
    PrinterList& state = State();
    for (int i = 0; i < int(state.printers.size()); ++i) {
        // Matched by address, not by name, since a queue and a registered printer may share a
        // name.
        if (state.printers[i].get() == &printer) {
            state.currentPrinter = i;
            return;
        }
    }
    throw PlatformError(kErrObjectNotSet,
                        "Object variable not set: the printer is not in the collection");
}

Printer& Printers::RegisterPdfPrinter(const QString& name, const QString& outputPath,
                                      double margins) {
    return RegisterPdfPrinter(name, outputPath, PageMargins::All(margins));
}

Printer& Printers::RegisterPdfPrinter(const QString& name, const QString& outputPath,
                                      const PageMargins& margins) {
    return Register(PrinterKind::Pdf, name, outputPath, margins);
}

Printer& Printers::RegisterRecordingPrinter(const QString& name, double margins) {
    return Register(PrinterKind::Recording, name, QString(), PageMargins::All(margins));
}

void Printers::Unregister(const QString& name) {
    PrinterList& state = State();
    const int at = FindRegistered(state, name);
    if (at < 0) {
        return;
    }
    // The current printer is remembered by address because erasing shifts the indexes: with 3
    // current, removing item 1 makes it 2. If the current one is removed, no entry matches and the
    // index stays -1. The pointer may dangle after the erase, so it is only compared, never
    // followed.
    const Printer* current =
        state.currentPrinter >= 0 && state.currentPrinter < int(state.printers.size())
            ? state.printers[state.currentPrinter].get()
            : nullptr;
    state.printers.erase(state.printers.begin() + at);
    state.currentPrinter = -1;
    for (int i = 0; current && i < int(state.printers.size()); ++i) {
        if (state.printers[i].get() == current) {
            state.currentPrinter = i;
        }
    }
}

void Printers::UnregisterAll() {
    PrinterList& state = State();
    // The names are collected first because Unregister erases from the list this loop walks.
    std::vector<QString> names;
    for (const auto& p : state.printers) {
        if (p->Kind() != PrinterKind::SystemQueue) {
            names.push_back(p->DeviceName());
        }
    }
    for (const QString& name : names) {
        Unregister(name);
    }
}

void Printers::SetDocumentName(const QString& name) {
    PlatformState::ForThisThread().LastingSlot<PrinterList>().documentName = name;
}

QString Printers::DocumentName() {
    // StartJob reads this as a job opens, so a name set while a job runs applies from the next
    // one.
    const QString& name = PlatformState::ForThisThread().LastingSlot<PrinterList>().documentName;
    return name.isEmpty() ? QStringLiteral("KOLVE Preview") : name;
}

}  // namespace KOLVEPreview
