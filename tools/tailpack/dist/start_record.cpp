#include "tools/tailpack/dist/start_record.h"

#include <vector>

#include "formats/failure.h"
#include "text/text_lines.h"

namespace {

std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool unescaped(const std::string& text, std::string* value) {
    value->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value->push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\') {
            value->push_back('\\');
        } else if (text[i] == 'n') {
            value->push_back('\n');
        } else if (text[i] == 'r') {
            value->push_back('\r');
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string startCommandText(const StartScriptPlan& plan) {
    std::string text = "# The launcher and its start command, for tailpack installer; paths under this folder.\n";
    text += std::string("system ") + (plan.windows ? "windows" : "linux") + "\n";
    text += "launcher " + escaped(plan.launcher) + "\n";
    for (const std::string& option : plan.jvmOptions) text += "jvm-option " + escaped(option) + "\n";
    for (const std::string& entry : plan.classPath) text += "class-path " + escaped(entry) + "\n";
    text += "main-class " + escaped(plan.mainClass) + "\n";
    if (plan.console) text += "interface console\n";
    for (const std::string& argument : plan.arguments) text += "argument " + escaped(argument) + "\n";
    return text;
}

bool parseStartCommand(const std::string& text, StartScriptPlan* plan, std::string* error) {
    *plan = StartScriptPlan{};
    bool seenSystem = false;
    bool seenLauncher = false;
    bool seenMainClass = false;
    bool seenInterface = false;
    size_t lineNumber = 0;
    for (const std::string& line : textLines(text)) {
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber);
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) return fail(error, where + " holds no value");
        const std::string key = line.substr(0, blank);
        std::string value;
        if (!unescaped(line.substr(blank + 1), &value)) return fail(error, where + " holds an unknown escape");
        bool* once = key == "system"       ? &seenSystem
                     : key == "launcher"   ? &seenLauncher
                     : key == "main-class" ? &seenMainClass
                     : key == "interface"  ? &seenInterface
                                           : nullptr;
        if (once != nullptr) {
            if (*once) return fail(error, where + " repeats " + key);
            *once = true;
        }
        if (key == "system") {
            if (value != "windows" && value != "linux") return fail(error, where + " names an unknown system");
            plan->windows = value == "windows";
        } else if (key == "launcher") {
            plan->launcher = value;
        } else if (key == "jvm-option") {
            plan->jvmOptions.push_back(value);
        } else if (key == "class-path") {
            plan->classPath.push_back(value);
        } else if (key == "main-class") {
            plan->mainClass = value;
        } else if (key == "interface") {
            if (value != "console") return fail(error, where + " names an unknown interface");
            plan->console = true;
        } else if (key == "argument") {
            plan->arguments.push_back(value);
        } else {
            return fail(error, where + " has the unknown key " + key);
        }
    }
    if (!seenSystem || !seenLauncher || !seenMainClass) {
        return fail(error, "the record lacks its system, launcher or main-class line");
    }
    return true;
}
