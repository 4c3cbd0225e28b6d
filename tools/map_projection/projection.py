"""Projection of longitude/latitude onto the map grid and the map picture.

The map uses one equirectangular window: longitude and latitude are mapped
linearly, north up.  Every tool that draws into the map frame (the city and
road generator here, the map-picture generator) must use these functions so
that cities, roads, coastlines and rivers line up.
"""

# Window of the map, in degrees.  The grid box 4..370 x 9..248 covers it exactly.
LON_WEST = 95.0
LON_EAST = 126.0
LAT_SOUTH = 19.6
LAT_NORTH = 42.6

GRID_X0, GRID_X1 = 4.0, 370.0
GRID_Y0, GRID_Y1 = 9.0, 248.0

MAP_WIDTH, MAP_HEIGHT = 9150, 5975
MAP_MARGIN = 40.0


def lonlat_to_grid(lon, lat):
    """Grid position (reals) of a longitude/latitude."""
    x = GRID_X0 + (lon - LON_WEST) * (GRID_X1 - GRID_X0) / (LON_EAST - LON_WEST)
    y = GRID_Y0 + (LAT_NORTH - lat) * (GRID_Y1 - GRID_Y0) / (LAT_NORTH - LAT_SOUTH)
    return x, y


def grid_to_lonlat(x, y):
    """Inverse of lonlat_to_grid."""
    lon = LON_WEST + (x - GRID_X0) * (LON_EAST - LON_WEST) / (GRID_X1 - GRID_X0)
    lat = LAT_NORTH - (y - GRID_Y0) * (LAT_NORTH - LAT_SOUTH) / (GRID_Y1 - GRID_Y0)
    return lon, lat


def grid_to_map(x, y):
    """Map-picture pixel of a grid position: the game's own grid-to-map rule."""
    px = (x - 4.0) * 9070.0 / 366.0 + 40.0
    py = (y - 9.0) * 5895.0 / 239.0 + 40.0
    return px, py


def lonlat_to_map(lon, lat):
    """Map-picture pixel of a longitude/latitude."""
    return grid_to_map(*lonlat_to_grid(lon, lat))


def round_half_away(v):
    """Nearest integer, halves away from zero."""
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)
