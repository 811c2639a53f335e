#pragma once

namespace arvella {

// The script being loaded or run. Only one exists at a time; it registers itself as the current
// script for its lifetime. The loading, building and running parts live with the build pipeline.
class Script
{
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The current script, or null between runs. Observing only.
    static Script* current();

    // True while the script's elements are built; problems found then are script errors that the
    // build collects, at run time they are reported at once.
    bool isBuilding() const { return m_building; }
    void setBuilding(bool building) { m_building = building; }

private:
    bool m_building = false;
};

} // namespace arvella
