subshader "Bark"
   texture "textures/trees/bark";
   transparent true;
   alphaTestRef 0.5;
