procedure Mission1 is
   X : constant Integer := 1;
   T : array (1 .. 3) of Integer;
   type R is record
      C : Integer;
   end record;
   type N is null record;
   type A is access procedure;
   function "+" (L, R : T) return T;
begin
   B : declare begin null; end B;
   if X then null; end if;
end Mission1;
