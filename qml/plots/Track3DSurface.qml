import Kavori 1.0

Track3DSurfaceCpp {}
