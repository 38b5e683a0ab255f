"""The folders of src/ include one another in one direction only: each folder includes only
folders of the rows before its own, and nothing outside src/app/ includes src/app/."""
import os
import re
import unittest

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")

# The rows of the README's layout table.
ROWS = [
    {"support"},
    {"drawing", "config"},
    {"net", "ui"},
    {"text", "update"},
    {"sound"},
    {"panels", "input"},
    {"app"},
]
ROW_OF = {folder: i for i, row in enumerate(ROWS) for folder in row}
INCLUDE = re.compile(r'\s*#\s*include\s+"([a-z_]+)/')


def includes(src=SRC):
    """(file, folder of the file, included folder) for every include of another folder."""
    for directory, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            folder = os.path.relpath(path, src).split(os.sep)[0]
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) != folder:
                        yield os.path.relpath(path, src), folder, m.group(1)


def wrong_way(src=SRC):
    return [
        f"{path} includes {included}/"
        for path, folder, included in includes(src)
        if folder not in ROW_OF or included not in ROW_OF or ROW_OF[included] >= ROW_OF[folder]
    ]


class Layers(unittest.TestCase):
    def test_every_folder_has_a_row(self):
        folders = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(folders - set(ROW_OF), set())

    def test_includes_run_one_way(self):
        self.assertEqual(wrong_way(), [])

    def test_an_include_of_app_from_a_panel_is_caught(self):
        # The check itself, on a small tree of its own.
        import tempfile

        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "panels", "wx"))
            with open(os.path.join(root, "panels", "wx", "x.cpp"), "w") as f:
                f.write('#include "panels/x.h"\n#include "ui/geometry.h"\n  #include "app/wx/main_window.h"\n')
            self.assertEqual(wrong_way(root), ["panels/wx/x.cpp includes app/"])


if __name__ == "__main__":
    unittest.main()
