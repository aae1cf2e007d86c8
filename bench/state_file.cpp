// What reading the state file at start costs: a real-sized file, the program's own save of 3,400
// application and 3,400 window rules, hostile files at the size limit (tiny presets; the densest rules
// the value budget lets through) and a 63.6 MB file past it. Prints name=value lines:
// the median load time in milliseconds, the growth of the peak resident size over the load in megabytes, and whether
// the file was read (1) or refused as unreadable (0).

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/PosixFileSystem.h"
#include "Runtime/CapturingLogSink.h"
#include "Services/PresetStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The peak resident size of the process, from VmHWM.
double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}


std::string policyJson(int windows) {
    nlohmann::json rules = {{"applications", nlohmann::json::array()}, {"windows", nlohmann::json::array()}};
    for (int i = 0; i < windows; ++i) {
        rules["windows"].push_back({{"application",
                                     {{"bundleIdentifier", "org.example.app" + std::to_string(i % 7)},
                                      {"applicationName", "Application " + std::to_string(i % 7)}}},
                                    {"windowTitle", "Document " + std::to_string(i) + " - Editor"},
                                    {"lastWindowID", 4000 + i}});
    }
    for (int i = 0; i < windows / 4; ++i) {
        rules["applications"].push_back({{"applicationName", "Tool " + std::to_string(i)}});
    }
    return nlohmann::json{{"mode", "blockList"}, {"allowList", rules}, {"blockList", rules}}.dump();
}

// Two custom and two built-in presets over 40 window rules each.
std::string realState() {
    auto policy = nlohmann::json::parse(policyJson(40));
    nlohmann::json presets = nlohmann::json::array();
    for (const char* id : {"presentation", "meeting"}) {
        presets.push_back({{"id", id}, {"category", "builtIn"}, {"builtInKind", id}, {"policy", policy}});
    }
    for (int i = 0; i < 2; ++i) {
        presets.push_back({{"id", "custom.0000000" + std::to_string(i)},
                           {"title", "Preset " + std::to_string(i)},
                           {"policy", policy},
                           {"lastUpdated", "2024-05-01T09:00:00Z"}});
    }
    return nlohmann::json{{"policy", policy}, {"presets", presets}}.dump(2);
}

// As many presets of a few bytes as fit in `size` bytes.
std::string tinyPresets(std::size_t size) {
    std::string text = R"({"policy": {"mode": "allowList", "allowList": {"applications": [], "windows": []},)"
                       R"( "blockList": {"applications": [], "windows": []}}, "presets": [)";
    for (int i = 0;; ++i) {
        std::string preset = (i == 0 ? "" : ",") + std::string(R"({"id":")") + std::to_string(i) + "\"}";
        if (text.size() + preset.size() + 2 > size) break;
        text += preset;
    }
    return text + "]}";
}

// The state as the program saves it, with `count` application and `count` window rules.
std::string manyRules(int count) {
    qm::PersistedAppState state;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        state.policy.allowList.applications.insert(qm::AppIdentity{"org.example.tool" + n, "Tool " + n});
        state.policy.allowList.windows.insert(qm::WindowIdentity{
            qm::AppIdentity{"org.example.editor", "Editor"}, "Document " + n + " - Editor", std::uint32_t(i)});
    }
    return nlohmann::json(state).dump(2) + "\n";
}

// Application rules of distinct one-word names, as many as fit in `size` bytes.
std::string denseRules(std::size_t size) {
    std::string text = R"({"policy": {"mode": "allowList", "blockList": {"applications": [], "windows": []},)"
                       R"( "allowList": {"windows": [], "applications": [)";
    for (int i = 0;; ++i) {
        std::string rule = (i == 0 ? "" : ",") + std::string(R"({"applicationName":")") + std::to_string(i) + "\"}";
        if (text.size() + rule.size() + 3 > size) break;
        text += rule;
    }
    return text + "]}}}";
}

// Writes the case's file into a new folder; returns the folder.
fs::path writeCase(const std::string& content) {
    std::string pattern = (fs::temp_directory_path() / "bench-state-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path folder(pattern);
    const fs::path stateFile = folder / "Quillomere" / "QuillomereState.json";
    fs::create_directories(stateFile.parent_path());
    std::ofstream(stateFile, std::ios::binary | std::ios::trunc) << content;
    return folder;
}

// Loads the file of `folder` five times in this process, which did nothing else; prints the case's lines.
int runCase(const std::string& name, const fs::path& folder) {
    using namespace qm;
    Logger::setSink(std::make_shared<CapturingLogSink>());
    auto fileSystem = std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{folder, folder});
    auto images = std::make_shared<FakeImageLoader>();
    const std::size_t bytes = fs::file_size(folder / "Quillomere" / "QuillomereState.json");

    std::vector<double> samples;
    std::size_t presets = 0;
    std::size_t rules = 0;
    const double residentBefore = peakResidentMegabytes();
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const auto state = PresetStore(fileSystem, images).loadState();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        presets = state.presets.size();
        rules = state.policy.allowList.applications.size() + state.policy.allowList.windows.size();
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%s_bytes=%zu\n%s_read=%d\n%s_load_median_ms=%.2f\n%s_peak_growth_mb=%.1f\n", name.c_str(),
                bytes, name.c_str(), presets > 2 || rules > 0 ? 1 : 0, name.c_str(), samples[samples.size() / 2],
                name.c_str(), peakResidentMegabytes() - residentBefore);
    return 0;
}

}  // namespace

// Each case runs in a process of its own so that its peak resident size is its own.
int main(int argc, char** argv) {
    const std::vector<std::pair<std::string, std::string (*)()>> cases = {
        {"real", realState},
        {"rules_3400_saved", [] { return manyRules(3400); }},
        {"dense_rules_at_limit", [] { return denseRules(qm::PresetStore::kMaxStateFileBytes); }},
        {"tiny_presets_at_limit", [] { return tinyPresets(qm::PresetStore::kMaxStateFileBytes); }},
        {"tiny_presets_63_6_MB", [] { return tinyPresets(63'600'000); }},
    };
    if (argc == 3) return runCase(argv[1], argv[2]);
    std::printf("limit_bytes=%zu\n", qm::PresetStore::kMaxStateFileBytes);
    std::fflush(stdout);
    int failures = 0;
    for (const auto& [name, make] : cases) {
        const fs::path folder = writeCase(make());
        const std::string command = std::string("\"/proc/") + std::to_string(getpid()) + "/exe\" " + name + " \"" +
                                    folder.string() + "\"";
        if (folder.empty() || std::system(command.c_str()) != 0) ++failures;
        fs::remove_all(folder);
    }
    return failures == 0 ? 0 : 1;
}
