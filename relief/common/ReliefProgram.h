// What both relief programs do before they touch their link or VTK.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

// The folder of the running program (where the shipped "Colors3D.vtk" lies).
std::filesystem::path ReliefProgramFolder();
// The key of a relief program's single-instance lock: one program of a kind per shared link, so
// two chart programs of one user (or parallel tests) each have their own.
std::string ReliefInstanceKey(const std::string& program, const std::string& linkName);

// A relief program lives as long as the chart program that started it. The chart program has the
// kernel end it when it ends; the programs' loops look here as well, so one started in some other
// way, or whose end signal was lost, ends too once its starter is gone and it has been handed to
// another parent.
class StarterWatch {
public:
    StarterWatch();
    bool StarterGone() const;

private:
    pid_t starter_;
};
