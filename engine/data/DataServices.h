#pragma once

namespace arvella {

class Element;
class Trial;

// What the run manager and the trials need of the data element and of each summarydata element to
// keep the run's data: open the files before the experiment runs, take each trial's row as the
// trial ends, and close (save or upload) them when the run ends. The data classes implement it; an
// element without them records nothing, and the run neither opens nor closes anything for it.
class DataServices
{
public:
    virtual ~DataServices() = default;

    // Opens the data file (and the audit file when asked for) and writes the header lines, once
    // per run; true when already open, when nothing is recorded, or when opening succeeded.
    virtual bool open() = 0;
    // True between a successful open and close.
    virtual bool isOpen() const = 0;
    // Finishes the data file and then the audit file (saving them locally, or uploading with a
    // backup save) and clears the open flag; false when the data could not be stored.
    virtual bool close() = 0;
    // True once data has been written to the data file during the run.
    virtual bool wasWritten() const = 0;
    // A summarydata element: writes its summary row (nothing when recording is off or the run was
    // stopped). Others: nothing.
    virtual void writeSummary() {}
    // The data element: writes the row of a trial that has finished its response, when recording
    // applies to it. Others: nothing.
    virtual void recordTrial(Trial& trial) { (void)trial; }

    // The element's data services, or null (also for null).
    static DataServices* of(Element* element);
};

} // namespace arvella
