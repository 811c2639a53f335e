#pragma once

namespace arvella::survey {

// What the run needs of a survey element (the survey classes come with surveys): each survey
// keeps its own data file, and at the end of the run the run manager asks each survey of the
// script (Script::surveys) whether data went into it.
class SurveyServices
{
public:
    virtual ~SurveyServices() = default;

    // True once data has been written to the survey's data file during the run.
    virtual bool dataFileWasWritten() const = 0;
    // Finishes the survey's data file at the end of the run, as the main data file is finished:
    // the rows of the run are stored (or delivered, or saved by the backup save). True when
    // nothing was lost.
    virtual bool closeDataFile() = 0;
};

} // namespace arvella::survey
