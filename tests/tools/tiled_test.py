"""Dungeons through Tiled maps: the command's round trip, its refusals,
a scripted edit read back through the lossless JSON, and Tiled itself
opening, saving and drawing every exported map.

Run by CTest with ZARV (the command) and ZARV_SAMPLES (the sample
generator) in the environment; the Tiled cases run when `tiled` and
`tmxrasterizer` are on PATH (scripts/install-deps.sh installs them)."""

import base64
import gzip
import struct
import zlib
import copy
import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path
from xml.etree import ElementTree

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]
SQUARE = 32


def run(*args):
    proc = subprocess.run([ZARV, *map(str, args)], capture_output=True)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


def props(thing):
    return {p["name"]: p["value"] for p in thing.get("properties", [])}


def set_prop(thing, name, value, kind=None):
    for p in thing.setdefault("properties", []):
        if p["name"] == name:
            p["value"] = value
            if kind:
                p["type"] = kind
            return
    thing["properties"].append({"name": name, "type": kind or "int", "value": value})


def levels(tmj):
    return [layer for layer in tmj["layers"] if layer["type"] == "group"]


def squares(level):
    return next(layer for layer in level["layers"] if layer["type"] == "tilelayer")


def objects(level):
    return next(layer for layer in level["layers"] if layer["type"] == "objectgroup")["objects"]


def every_object(tmj):
    for layer in tmj["layers"]:
        if layer["type"] == "group":
            yield from objects(layer)
        else:
            yield from layer["objects"]


def find(tmj, cls, index=0):
    """The object of class `cls` named with record index `index`."""
    return next(o for o in every_object(tmj) if o["type"] == cls and o["name"] == f"{cls} {index}")


class Folder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = Path(cls.tmp.name)
        subprocess.run([SAMPLES, cls.dir / "samples"], check=True, stdout=subprocess.DEVNULL)
        cls.dungeons = sorted((cls.dir / "samples").glob("dungeon-*.dat"))
        cls.exported = {}
        for dungeon in cls.dungeons:
            out = cls.dir / dungeon.stem
            status, _, err = run("dungeon", "to-tiled", dungeon, "-d", out)
            assert status == 0, err
            cls.exported[dungeon] = out / f"{dungeon.stem}.tmj"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def map_of(self, dungeon):
        return json.loads(self.exported[dungeon].read_text())

    def import_map(self, tmj, name="edited"):
        """Writes `tmj` beside the exported map and converts it back:
        (status, the dungeon's bytes or None, stderr)."""
        path = self.dir / f"{name}.tmj"
        out = self.dir / f"{name}.dat"
        out.unlink(missing_ok=True)
        path.write_text(json.dumps(tmj))
        status, _, err = run("dungeon", "from-tiled", path, "-o", out)
        return status, out.read_bytes() if out.exists() else None, err

    def lossless(self, dungeon_bytes, name="read-back"):
        path = self.dir / f"{name}.dat"
        path.write_bytes(dungeon_bytes)
        status, out, err = run("dungeon", "to-json", path)
        self.assertEqual(status, 0, err)
        return json.loads(out)


class Commands(Folder):
    def test_the_folder_holds_the_map_its_tileset_and_project(self):
        for dungeon, tmj in self.exported.items():
            names = sorted(p.name for p in tmj.parent.iterdir())
            self.assertEqual(names, sorted([tmj.name, f"{dungeon.stem}.tiled-project", "dungeon-objecttypes.xml",
                                            "dungeon-squares.png", "dungeon-squares.tsj"]))
            self.assertEqual((tmj.parent / "dungeon-squares.png").read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            project = json.loads((tmj.parent / f"{dungeon.stem}.tiled-project").read_text())
            classes = {t["name"]: {m["name"]: m["value"] for m in t["members"]} for t in project["propertyTypes"]}
            self.assertEqual(set(classes), {"door", "teleporter", "text", "actuator", "creature", "weapon", "clothes",
                                            "scroll", "potion", "chest", "misc", "missile", "cloud"})
            self.assertEqual(classes["creature"]["hp1"], 0)
            self.assertEqual(classes["chest"]["holder"], 0)
            tileset = json.loads((tmj.parent / "dungeon-squares.tsj").read_text())
            self.assertEqual(tileset["tilecount"], 256)
            self.assertEqual([t["type"] for t in tileset["tiles"][0x1F::0x20]],
                             ["wall", "floor", "pit", "stairs", "door", "teleporter", "type 6", "type 7"])
            types = ElementTree.parse(tmj.parent / "dungeon-objecttypes.xml").getroot()
            self.assertEqual({t.get("name") for t in types}, set(classes))
            for t in types:
                self.assertEqual({p.get("name"): p.get("default") for p in t},
                                 {name: str(value).lower() for name, value in classes[t.get("name")].items()})

    def test_untouched_maps_come_back_byte_for_byte(self):
        for dungeon in self.dungeons:
            status, back, err = self.import_map(self.map_of(dungeon), dungeon.stem)
            self.assertEqual(status, 0, err)
            self.assertEqual(back, dungeon.read_bytes(), dungeon.name)

    def test_every_field_has_its_own_property_and_held_objects_their_holder(self):
        tmj = self.map_of(self.dungeons[-1])
        creature = find(tmj, "creature")
        self.assertEqual((props(creature)["creatureType"], props(creature)["hp1"]), (7, 120))
        # The creature carries weapon 0, which leads on to potion 0.
        self.assertEqual(props(find(tmj, "weapon", 0))["holder"], creature["id"])
        self.assertEqual(props(find(tmj, "potion", 0))["holder"], creature["id"])
        self.assertEqual(props(find(tmj, "potion", 0))["chainIndex"], 1)
        door = props(find(tmj, "door"))
        self.assertEqual((door["button"], door["bashableByChopping"], door["ornate"]), (True, True, 0))
        self.assertEqual(props(levels(tmj)[0])["difficulty"], 3)
        self.assertEqual(props(levels(tmj)[0])["wallGraphics"], "1,2,3")
        self.assertEqual((levels(tmj)[0]["offsetx"], levels(tmj)[0]["offsety"]), (2 * SQUARE, 3 * SQUARE))

    # Each edit the file cannot hold, and the line that names it.
    REFUSALS = [
        ("a value wider than its bits", lambda m: set_prop(find(m, "creature"), "hp1", 70000),
         "(creature): property 'hp1' = 70000 is wider than its 16 bits (0 to 65535)"),
        ("a flag given as a number", lambda m: set_prop(find(m, "door"), "button", 1, "int"),
         "(door): property 'button' is of type int, expected bool"),
        ("a number given as text", lambda m: set_prop(find(m, "door"), "cell", "2", "string"),
         "(door): property 'cell' is of type string, expected int"),
        ("an object off its level", lambda m: find(m, "door").update(x=8 * SQUARE + 4),
         "(door): at (268, 40) pixels, off the 8 x 6 squares of level 0"),
        ("a holder that is missing", lambda m: set_prop(find(m, "clothes"), "holder", 9999, "object"),
         "(clothes): property 'holder' names object 9999, which the map lacks"),
        ("holders in a cycle", lambda m: set_prop(find(m, "chest"), "holder", find(m, "chest")["id"], "object"),
         "(chest): its holders form a cycle"),
        ("a holder that holds nothing", lambda m: set_prop(find(m, "cloud"), "holder", find(m, "door")["id"], "object"),
         "(cloud): property 'holder' names object 1 (door), which holds nothing"),
        ("an unknown class", lambda m: find(m, "misc").update(type="dragon"), "(dragon): unknown class"),
        ("an unknown property", lambda m: set_prop(find(m, "potion"), "strength", 3),
         "(potion): unknown property 'strength'"),
        ("a level larger than 32 x 32",
         lambda m: squares(levels(m)[2]).update(width=33, height=3, data=[1] * 99),
         "level 2: 33 x 3 squares; a level is 1 to 32 squares each way"),
        ("a square without a tile", lambda m: squares(levels(m)[1])["data"].__setitem__(6, 0),
         "level 1 square (1, 1): no tile"),
        ("a level moved by part of a square", lambda m: levels(m)[1].update(offsetx=10),
         "level 1: layer offset (10, 0) pixels is not a whole number of squares"),
        ("a chain end that is a reference", lambda m: set_prop(find(m, "misc"), "chainEnd", 5),
         "(misc): property 'chainEnd' = 5 is no chain end"),
        ("a list too long", lambda m: set_prop(levels(m)[0], "wallGraphics", ",".join(["1"] * 16), "string"),
         "level 0: property 'wallGraphics' lists 16 entries, at most 15"),
    ]

    def test_edits_the_file_cannot_hold_are_refused_one_line_each(self):
        base = self.map_of(self.dungeons[-1])
        for name, edit, line in self.REFUSALS:
            with self.subTest(name):
                tmj = copy.deepcopy(base)
                edit(tmj)
                status, back, err = self.import_map(tmj)
                self.assertEqual(status, 1, err)
                self.assertIsNone(back, "nothing is written")
                self.assertIn(line, err)
                self.assertIn("; nothing written", err)

    def test_every_tile_layer_format_tiled_writes_is_read(self):
        dungeon = self.dungeons[0]
        formats = {
            "base64": lambda raw: raw,
            "zlib": zlib.compress,
            "gzip": gzip.compress,
        }
        for compression, pack in formats.items():
            with self.subTest(compression):
                tmj = self.map_of(dungeon)
                for level in levels(tmj):
                    layer = squares(level)
                    raw = struct.pack(f"<{len(layer['data'])}I", *layer["data"])
                    layer["data"] = base64.b64encode(pack(raw)).decode()
                    layer["encoding"] = "base64"
                    if compression != "base64":
                        layer["compression"] = compression
                status, back, err = self.import_map(tmj)
                self.assertEqual(status, 0, err)
                self.assertEqual(back, dungeon.read_bytes())
        tmj = self.map_of(dungeon)
        squares(levels(tmj)[0]).update(data="KLUv/QBYAQAA", encoding="base64", compression="zstd")
        status, _, err = self.import_map(tmj)
        self.assertEqual(status, 1)
        self.assertIn("level 0: squares compressed with zstd; save the map with the CSV, Base64, zlib or gzip", err)

    def test_more_objects_of_a_kind_than_identifiers_address(self):
        tmj = self.map_of(self.dungeons[-1])
        unplaced = next(layer for layer in tmj["layers"] if layer["name"] == "records on no square")
        next_id = tmj["nextobjectid"]
        for k in range(1024):
            unplaced["objects"].append({"id": next_id + k, "type": "cloud", "x": 0, "y": 0, "width": 0, "height": 0})
        status, back, err = self.import_map(tmj)
        self.assertEqual(status, 1)
        self.assertIn("1025 objects of class cloud; identifiers address at most 1024 of a kind", err)

    def test_every_problem_is_named_at_once(self):
        tmj = self.map_of(self.dungeons[-1])
        for _, edit, _ in self.REFUSALS[:4]:
            edit(tmj)
        status, _, err = self.import_map(tmj)
        self.assertEqual(status, 1)
        for _, _, line in self.REFUSALS[:4]:
            self.assertIn(line, err)
        self.assertIn("4 problems; nothing written", err)

    def test_a_scripted_edit_reads_back_exactly(self):
        dungeon = self.dungeons[-1]  # little-endian
        before = self.lossless(dungeon.read_bytes(), "before")
        tmj = self.map_of(dungeon)
        level0 = levels(tmj)[0]
        width = squares(level0)["width"]

        def paint(x, y, byte):
            squares(level0)["data"][y * width + x] = byte + 1

        # Move the door one square west: the door square, then its object.
        paint(4, 1, 0x20)
        paint(3, 1, 0x80)  # the objects flag is derived, not painted
        find(tmj, "door")["x"] -= SQUARE
        # A chest holding a weapon on square (1, 3).
        chest_id, weapon_id = tmj["nextobjectid"], tmj["nextobjectid"] + 1
        objects(level0).append({"id": chest_id, "type": "chest", "x": 1 * SQUARE + 4.5, "y": 3 * SQUARE + 4.25,
                                "width": 8, "height": 8,
                                "properties": [{"name": "containerType", "type": "int", "value": 1}]})
        objects(level0).append({"id": weapon_id, "type": "weapon", "x": 0, "y": 0, "width": 0, "height": 0,
                                "properties": [{"name": "holder", "type": "object", "value": chest_id},
                                               {"name": "itemType", "type": "int", "value": 5}]})
        tmj["nextobjectid"] += 2
        # The creature becomes another type with more hit points.
        set_prop(find(tmj, "creature"), "creatureType", 9)
        set_prop(find(tmj, "creature"), "hp1", 200)
        # A corridor through the northern wall.
        for x in range(2, 6):
            paint(x, 0, 0x20)

        status, back, err = self.import_map(tmj)
        self.assertEqual(status, 0, err)
        after = self.lossless(back)

        expected = copy.deepcopy(before)
        tiles = expected["map_bodies"][0]["tiles"]
        height = expected["map_bodies"][0]["height"]
        tiles[4 * height + 1] = 0x20
        tiles[3 * height + 1] = 0x90
        tiles[1 * height + 3] = 0x30
        for x in range(2, 6):
            tiles[x * height + 0] = 0x20
        new_chest = 9 << 10 | 1  # chest 1, in cell 0
        new_weapon = 5 << 10 | 2  # weapon 2
        expected["objects"]["chests"].append(
            {"next_oid": 0xFFFE, "next_contained_oid": new_weapon, "attributes": 1 << 1, "unused": 0})
        expected["objects"]["weapons"].append({"next_oid": 0xFFFE, "attributes": 5})
        creature = expected["objects"]["creatures"][0]
        creature["creature_type"], creature["hp"] = 9, 200
        # The object list in column order: the chest's square now comes
        # second, the door's square moved west past nothing else.
        lst = expected["object_list"]
        lst.insert(1, new_chest)
        expected["columns"] = [0, 1, 2, 3, 4, 4, 5, 5] + [c + 1 for c in before["columns"][8:]]
        header = expected["header"]
        header["obj_list_size"] += 1
        header["n_records"][5] += 1
        header["n_records"][9] += 1
        # The bodies kept their places; the block around them is unchanged.
        for doc in (expected, after):
            doc["tile_block_seed"] = None
        self.assertEqual(after, expected)


@unittest.skipUnless(shutil.which("tiled") and shutil.which("tmxrasterizer"), "Tiled is not installed")
class InTiled(Folder):
    """Tiled opens every exported map, saves it as JSON and through its
    XML format, and zarv reads what it saved back to the same bytes;
    tmxrasterizer draws each map."""

    def tiled(self, *args, env=None):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.tmp.name, **(env or {}))
        proc = subprocess.run(list(args), capture_output=True, env=env, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("utf-8", "replace"))

    def test_maps_tiled_saves_come_back_byte_for_byte(self):
        for dungeon, tmj in self.exported.items():
            with self.subTest(dungeon.name):
                resaved = tmj.with_name("resaved.tmj")
                as_tmx = tmj.with_name("resaved.tmx")
                via_tmx = tmj.with_name("via-tmx.tmj")
                self.tiled("tiled", "--export-map", "json", tmj, resaved)
                self.tiled("tiled", "--export-map", tmj, as_tmx)
                self.tiled("tiled", "--export-map", "json", as_tmx, via_tmx)
                for saved in (resaved, via_tmx):
                    out = saved.with_suffix(".dat")
                    status, _, err = run("dungeon", "from-tiled", saved, "-o", out)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out.read_bytes(), dungeon.read_bytes(), saved.name)

    def test_a_new_object_takes_every_field_of_its_kind_from_the_object_types(self):
        # Tiled 1.8 reads object types from objecttypes.xml in its data
        # folder when no project names a file; the exported one goes there.
        dungeon = self.dungeons[-1]
        tmj = self.map_of(dungeon)
        level0 = levels(tmj)[0]
        new_id = tmj["nextobjectid"]
        objects(level0).append({"id": new_id, "type": "chest", "name": "new", "x": 36, "y": 100, "width": 8,
                                "height": 8})
        tmj["nextobjectid"] += 1
        edited = self.exported[dungeon].with_name("new-chest.tmj")
        edited.write_text(json.dumps(tmj))
        data = self.dir / "tiled-data"
        (data / "tiled").mkdir(parents=True, exist_ok=True)
        shutil.copy(edited.with_name("dungeon-objecttypes.xml"), data / "tiled" / "objecttypes.xml")
        resolved = edited.with_name("resolved.tmj")
        self.tiled("tiled", "--export-map", "json", "--resolve-types-and-properties", edited, resolved,
                   env={"XDG_DATA_HOME": str(data), "XDG_CONFIG_HOME": str(self.dir / "tiled-config")})
        chest = next(o for o in objects(levels(json.loads(resolved.read_text()))[0]) if o["id"] == new_id)
        self.assertEqual(props(chest)["heldEnd"], 65534)
        self.assertEqual(props(chest)["isOpened"], False)
        status, _, err = run("dungeon", "from-tiled", resolved, "-o", resolved.with_suffix(".dat"))
        self.assertEqual(status, 0, err)
        chests = self.lossless(resolved.with_suffix(".dat").read_bytes())["objects"]["chests"]
        self.assertEqual(chests[-1], {"next_oid": 65534, "next_contained_oid": 65534, "attributes": 0, "unused": 0})

    def test_tmxrasterizer_draws_every_map(self):
        for dungeon, tmj in self.exported.items():
            picture = tmj.with_name("drawn.png")
            self.tiled("tmxrasterizer", "--ignore-visibility", tmj, picture)
            self.assertEqual(picture.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
