// Placeholder source until the instance lands.
