// What both relief programs do before they touch their link or VTK.
#pragma once

#include <filesystem>
#include <string>

// The folder of the running program (where the shipped "Colors3D.vtk" lies).
std::filesystem::path ReliefProgramFolder();
// The key of a relief program's single-instance lock: one program of a kind per shared link, so
// two chart programs of one user (or parallel tests) each have their own.
std::string ReliefInstanceKey(const std::string& program, const std::string& linkName);
