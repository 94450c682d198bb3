"""Dungeons as Tiled maps from Python: the map, its companion files and the
way back, with the problems of an edit the file cannot hold."""

from __future__ import annotations

import json
from xml.etree import ElementTree

import pytest

import zarv


def test_a_map_comes_back_to_the_same_file(samples) -> None:
    for name in samples.names("dungeon-*.dat"):
        text = zarv.dungeon_to_tiled_json(samples[name])
        assert json.loads(zarv.dungeon_tiled_problems(text)) == []
        assert zarv.dungeon_from_tiled_json(text) == samples[name]


def test_the_companion_files(samples) -> None:
    dungeon = samples["dungeon-le.dat"]
    assert zarv.dungeon_tiled_tileset_png(dungeon)[:8] == b"\x89PNG\r\n\x1a\n"
    tileset = json.loads(zarv.dungeon_tiled_tileset_json(dungeon))
    assert (tileset["type"], tileset["tilecount"], tileset["image"]) == ("tileset", 256, "dungeon-squares.png")
    project = json.loads(zarv.dungeon_tiled_project_json(dungeon))
    assert project["objectTypesFile"] == "dungeon-objecttypes.xml"
    types = ElementTree.fromstring(zarv.dungeon_tiled_object_types_xml(dungeon))
    assert [t.get("name") for t in types] == [t["name"] for t in project["propertyTypes"]]
    with pytest.raises(zarv.DungeonError, match="unrecognized dungeon.dat"):
        zarv.dungeon_tiled_project_json(b"\0" * 8)


def test_an_edit_the_file_cannot_hold_names_every_problem(samples) -> None:
    tmj = json.loads(zarv.dungeon_to_tiled_json(samples["dungeon-be.dat"]))
    group = next(layer for layer in tmj["layers"] if layer["type"] == "group")
    squares = next(layer for layer in group["layers"] if layer["type"] == "tilelayer")
    squares["data"][0] = 0
    group["offsetx"] = 5
    text = json.dumps(tmj)
    problems = json.loads(zarv.dungeon_tiled_problems(text))
    assert problems == [
        "level 0: layer offset (5, 96) pixels is not a whole number of squares from 0 to 255",
        "level 0 square (0, 0): no tile",
    ]
    with pytest.raises(zarv.DungeonError) as refused:
        zarv.dungeon_from_tiled_json(text)
    assert str(refused.value) == "; ".join(problems)
    assert json.loads(zarv.dungeon_tiled_problems("{")) == ["map: EOF while parsing an object at line 1 column 1"]
