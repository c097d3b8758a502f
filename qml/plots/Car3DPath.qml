import Kavori 1.0

Car3DPathCpp {}
